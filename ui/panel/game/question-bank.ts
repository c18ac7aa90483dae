// The rapport game's questions, a typed view over the one table that the relay service reads as
// well (config/shared/question-bank.json): the service picks a game's questions by id, the panel
// shows their texts. Answers are numbered 0 to 3 in the table's order.
import { z } from "zod";
import table from "../../../config/shared/question-bank.json";

export interface Question {
  id: string;
  question: string;
  answers: readonly [string, string, string, string];
}

const QuestionSchema = z.strictObject({
  id: z.string().min(1),
  question: z.string().min(1),
  answers: z.tuple([z.string(), z.string(), z.string(), z.string()]),
});

// Checked once as the module loads: a broken table fails every test that shows a question.
export const QuestionBank: readonly Question[] = Object.freeze(z.array(QuestionSchema).parse(table));

const byId = new Map(QuestionBank.map((q) => [q.id, q]));

// The question with this id; an id the bank lacks (or no text at all) finds nothing.
export function findQuestion(id: unknown): Question | undefined {
  return typeof id === "string" ? byId.get(id) : undefined;
}
