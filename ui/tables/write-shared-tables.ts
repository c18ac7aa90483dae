// Run before type checking and building: writes ./generated from config/shared.
import { GENERATED_DIR, SHARED_DIR, writeSharedTables } from "./shared-tables";

try {
  writeSharedTables(SHARED_DIR, GENERATED_DIR);
} catch (error) {
  console.error((error as Error).message);
  process.exit(1);
}
