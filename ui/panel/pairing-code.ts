// The pairing code: eight decimal digits. The field keeps only digits, at most eight, of
// whatever is typed or pasted, so "1234-5678" becomes the eight digits.
export const PAIRING_CODE_LENGTH = 8;

export function codeFieldText(typed: string): string {
  return typed.replace(/[^0-9]/g, "").slice(0, PAIRING_CODE_LENGTH);
}

export function isPairingCode(text: string): boolean {
  return /^[0-9]{8}$/.test(text);
}

// "12345678" is shown as "1234 5678".
export function spacedCode(code: string): string {
  return `${code.slice(0, 4)} ${code.slice(4)}`;
}
