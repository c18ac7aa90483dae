// What the rapport game shows of a game record, as pure functions of the record.
import type { Game, GameRound } from "../../session/records";
import { findQuestion, type Question } from "./question-bank";

export const ROUNDS_PER_GAME = 3;

// A new game may start when there is none or the last one has ended.
export const canInvite = (game: Game | undefined): boolean => game === undefined || game.phase === "finished" || game.phase === "declined" || game.phase === "cancelled";

// The current round and its question, when the round exists and the bank knows its question.
export function currentQuestion(game: Game): { round: GameRound; question: Question } | undefined {
  const round = game.rounds[game.round];
  const question = round && findQuestion(round.question);
  return round && question ? { round, question } : undefined;
}

// The class of a round's number in the progress row.
export function progressClass(game: Game, index: number): string | undefined {
  if (game.rounds[index]?.revealed) return "done";
  return index === game.round ? "current" : undefined;
}

export interface RevealedCard {
  index: number;
  question: Question;
  revealed: NonNullable<GameRound["revealed"]>;
}

// The revealed rounds whose questions the bank knows, in round order.
export function revealedCards(game: Game): RevealedCard[] {
  const cards: RevealedCard[] = [];
  game.rounds.forEach((round, index) => {
    const question = findQuestion(round.question);
    if (round.revealed && question) cards.push({ index, question, revealed: round.revealed });
  });
  return cards;
}

export const resultHeading = (matches: number): string => `这次有 ${matches} / ${ROUNDS_PER_GAME} 个相同的选择`;

export const resultLine = (matches: number): string =>
  matches === ROUNDS_PER_GAME ? "小小的默契，被我们发现啦。" : "不同答案也没关系，问问对方为什么选它吧。";
