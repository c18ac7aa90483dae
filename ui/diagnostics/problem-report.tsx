// The problem-report block of the settings card: ask the relay service for a problem number,
// or export the local diagnostics log to the desktop when the network is down.
import { useState } from "react";
import type { Snapshot } from "../session/records";
import type { SessionCommand } from "../session/schemas";
import type { ReportCategory } from "../session/telemetry-schemas";
import "./problem-report.css";

// The categories offered, in menu order; "garden" is valid in a report but not offered.
export const OfferedCategories: ReadonlyArray<readonly [ReportCategory, string]> = [
  ["connection", "连接"],
  ["message", "纸条 / 互动"],
  ["game", "小游戏"],
  ["display", "显示 / 形象"],
  ["other", "其他"],
];

export interface ProblemReportProps {
  s: Snapshot;
  send: (command: SessionCommand) => Promise<unknown>;
}

export function ProblemReport({ s, send }: ProblemReportProps) {
  const [category, setCategory] = useState<ReportCategory>("other");

  const report = () => {
    void send(
      s.traceId === undefined
        ? { op: "diagnostic.report", category }
        : { op: "diagnostic.report", category, traceId: s.traceId },
    );
  };

  return (
    <div className="diagnostics">
      <p className="muted">
        连接与错误诊断保留14天；每日活跃、功能类型与次数汇总保留90天，不记录私人正文。AI必要额度用于防滥用和成本控制。
      </p>
      <label>
        遇到哪类问题
        <select
          aria-label="问题类型"
          value={category}
          onChange={(event) => {
            const chosen = OfferedCategories.find(([value]) => value === event.target.value);
            if (chosen) setCategory(chosen[0]);
          }}
        >
          {OfferedCategories.map(([value, text]) => (
            <option key={value} value={value}>
              {text}
            </option>
          ))}
        </select>
      </label>
      <div className="row">
        <button type="button" disabled={!s.connected} onClick={report}>
          生成问题编号
        </button>
        <button type="button" onClick={() => void send({ op: "native.diagnostics" })}>
          导出本地诊断
        </button>
      </div>
      {s.ticket ? (
        <p className="notice">
          问题编号：<strong className="selectable">{s.ticket}</strong>
          <br />
          请把编号、问题描述和发生时间发给群主。
        </p>
      ) : null}
      <p className="muted">网络不通时，也可以先导出本地诊断文件，它会保存在桌面上。诊断不包含纸条、绘画、城市和身份凭据。</p>
    </div>
  );
}
