import { describe, expect, it } from "vitest";
import { findQuestion, QuestionBank } from "./question-bank";

describe("QuestionBank", () => {
  it("holds the twelve questions in order, each with four answers", () => {
    expect(QuestionBank.map((q) => q.id)).toEqual([
      "weekend", "comfort", "trip", "snack", "rain", "gift", "night", "season", "photo", "home", "hello", "time",
    ]);
    expect(QuestionBank.every((q) => q.answers.length === 4)).toBe(true);
  });

  it.each([
    ["weekend", "下次见面，最想一起做什么？", ["宅家看电影", "出门散步", "吃一顿好的", "随便去哪都行"]],
    ["snack", "一起追剧，桌上最不能少什么？", ["薯片", "水果", "奶茶", "对方递来的那一口"]],
    ["time", "多出一小时，想一起怎么用？", ["慢慢吃早餐", "随便走走", "看一集剧", "什么都不做"]],
  ])("finds %s by its id", (id, question, answers) => {
    expect(findQuestion(id)).toEqual({ id, question, answers });
  });

  it.each([["Weekend"], [""], ["__proto__"], ["toString"], [undefined], [3]])("finds nothing for %j", (id) => {
    expect(findQuestion(id)).toBeUndefined();
  });
});
