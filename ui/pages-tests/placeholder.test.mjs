import { test } from "node:test";
test("page tests folder is wired", () => {});
