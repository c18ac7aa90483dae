// The rapport game: one partner invites, the other accepts, and each answers three questions of
// the shared bank; an answer stays sealed until both have answered, then both are revealed. The
// relay service runs the game; this section shows the snapshot's game and sends the moves.
import "./game.css";
import { useState } from "react";
import { AvatarFigure } from "../../figures/avatar-figure";
import type { Game, Snapshot } from "../../session/records";
import type { RelayCommand } from "../../session/schemas";
import type { Send } from "../compose-state";
import { useRequestBusy } from "../use-request-busy";
import { canInvite, currentQuestion, progressClass, resultHeading, resultLine, revealedCards, ROUNDS_PER_GAME } from "./game-view";

interface Props {
  s: Snapshot;
  send: Send;
}

export function RapportGame({ s, send }: Props) {
  const busy = useRequestBusy(s);
  const game = s.game;
  // The answer picked in the current round and not yet submitted; a new game or round clears it.
  const [pending, setPending] = useState<{ at: string; choice: number } | undefined>();
  const at = game ? `${game.id}:${game.round}` : "";
  const pendingChoice = pending?.at === at ? pending.choice : undefined;

  const disabled = !s.connected || busy.busy;
  const request = (command: RelayCommand) => busy.run(() => send(command));

  return (
    <section className="card match-game" id="games">
      <div className="section-heading">
        <h2>一起玩 · 默契翻牌</h2>
        <span>每局 {ROUNDS_PER_GAME} 题</span>
      </div>
      <p className="muted">各自选一个答案，两个人都选完才揭晓。不同的选择，也是认识对方的小机会。</p>
      {!s.paired ? (
        <p>配对后，邀请对方玩一局。</p>
      ) : (
        <>
          {game?.phase === "invited" ? <Invitation s={s} game={game} disabled={disabled} request={request} /> : null}
          {game?.phase === "playing" ? (
            <Playing
              game={game}
              disabled={disabled}
              pendingChoice={pendingChoice}
              onPick={(choice) => setPending({ at, choice })}
              request={request}
            />
          ) : null}
          {game?.phase === "finished" ? (
            <div className="game-result">
              <Pets s={s} />
              <h3>{resultHeading(game.matches)}</h3>
              <p>{resultLine(game.matches)}</p>
            </div>
          ) : null}
          {game ? <Reveals game={game} /> : null}
          {game?.phase === "declined" ? <p className="muted">这次先不玩，换个时间再来。</p> : null}
          {game?.phase === "cancelled" ? <p className="muted">这局已结束，想玩时再开一局。</p> : null}
          {canInvite(game) ? (
            <button type="button" className="primary" disabled={disabled} onClick={() => request({ op: "game.create" })}>
              {game ? "再邀请一局" : "邀请对方一起玩"}
            </button>
          ) : null}
        </>
      )}
    </section>
  );
}

type Request = (command: RelayCommand) => void;

// The two players side by side.
function Pets({ s }: { s: Snapshot }) {
  return (
    <div className="game-pets">
      <AvatarFigure profile={s.profile} />
      <span>♡</span>
      <AvatarFigure profile={s.peerProfile} />
    </div>
  );
}

function Invitation({ s, game, disabled, request }: { s: Snapshot; game: Game; disabled: boolean; request: Request }) {
  return (
    <div className="game-invitation">
      <Pets s={s} />
      <h3>{game.isCreator ? "邀请已经送出，等你一起翻牌" : "对方邀你玩一局默契翻牌"}</h3>
      <p>不必同时在线，有空再来。邀请和本局进度保留 24 小时。</p>
      <div className="row">
        {game.isCreator ? (
          <button type="button" disabled={disabled} onClick={() => request({ op: "game.cancel", id: game.id })}>
            收回邀请
          </button>
        ) : (
          <>
            <button type="button" className="primary" disabled={disabled} onClick={() => request({ op: "game.respond", id: game.id, accept: true })}>
              一起玩
            </button>
            <button type="button" disabled={disabled} onClick={() => request({ op: "game.respond", id: game.id, accept: false })}>
              这次先不了
            </button>
          </>
        )}
      </div>
    </div>
  );
}

interface PlayingProps {
  game: Game;
  disabled: boolean;
  pendingChoice: number | undefined;
  onPick: (choice: number) => void;
  request: Request;
}

function Playing({ game, disabled, pendingChoice, onPick, request }: PlayingProps) {
  const current = currentQuestion(game);
  // A game can always be ended, even when its round names a question this bank lacks.
  const end = (
    <button type="button" className="text-button" disabled={disabled} onClick={() => request({ op: "game.cancel", id: game.id })}>
      结束这局
    </button>
  );
  if (!current) return end;
  const { round, question } = current;
  const answered = round.ownChoice !== undefined;
  const shown = round.ownChoice ?? pendingChoice;
  return (
    <div className="game-question">
      <div className="game-progress" aria-label={`第 ${game.round + 1} 题，共 ${ROUNDS_PER_GAME} 题`}>
        {Array.from({ length: ROUNDS_PER_GAME }, (_, index) => (
          <span key={index} className={progressClass(game, index)}>
            {index + 1}
          </span>
        ))}
      </div>
      <h3>{question.question}</h3>
      <div className="game-options">
        {question.answers.map((answer, choice) => (
          <button
            key={choice}
            type="button"
            className={shown === choice ? "selected" : undefined}
            aria-pressed={shown === choice}
            disabled={disabled || answered}
            onClick={() => onPick(choice)}
          >
            {answer}
          </button>
        ))}
      </div>
      {!answered ? (
        <>
          <button
            type="button"
            className="primary"
            disabled={disabled || pendingChoice === undefined}
            onClick={() => pendingChoice !== undefined && request({ op: "game.answer", id: game.id, round: game.round, choice: pendingChoice })}
          >
            选好了，等你翻牌
          </button>
          <p className="muted">{round.peerAnswered ? "对方已选好，你提交后就会一起揭晓。" : "提交前可以改选；提交后锁定答案。"}</p>
        </>
      ) : (
        <div className="game-wait" role="status">
          ✉ 你的答案已封好，等对方选完再揭晓。
        </div>
      )}
      {end}
    </div>
  );
}

function Reveals({ game }: { game: Game }) {
  const cards = revealedCards(game);
  if (!game.rounds.some((round) => round.revealed)) return null;
  return (
    <div className="game-reveals">
      {cards.map(({ index, question, revealed }) => (
        <article key={index} className={revealed.match ? "revealed-card match" : "revealed-card"}>
          <span>{revealed.match ? "♡ 一样的心意" : "两种小心思"}</span>
          <h4>{question.question}</h4>
          <p>我选：{question.answers[revealed.mine]}</p>
          <p>对方选：{question.answers[revealed.peer]}</p>
        </article>
      ))}
    </div>
  );
}
