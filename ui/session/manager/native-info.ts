// The settings as the native side holds them (`native_info`), read tolerantly: only the two
// members the session window uses.
import { invoke } from "../../shell";
import { members, optionalText } from "../wire/read-fields";

export interface NativeInfo {
  // Absent when the reply carries no address: the default service address is used then.
  server?: string;
  hidden: boolean;
}

export async function readNativeInfo(): Promise<NativeInfo> {
  const info = members(await invoke<unknown>("native_info"));
  return { server: optionalText(info.server), hidden: info.hidden === true };
}
