#!/usr/bin/env python3
"""Writes the hand-made seed corpora of the fuzz targets (fuzz/corpus/<target>/seed-*) and the
relay dictionary (fuzz/dict/relay.dict: the JSON tokens plus the ops and member names of the
relay's request catalogue). Reproducers of faults found by fuzzing are kept beside the seeds
under their own names (repro-*) and are not touched here."""
import pathlib
import re

HERE = pathlib.Path(__file__).resolve().parent
ID = "0b6f4c1e-6a55-4b7e-9d1c-3f6a2b9e8d70"
ID2 = "7d3c2b1a-0f9e-4d8c-b7a6-5e4f3d2c1b0a"

# A key document as the program writes it (seed 0x01 * 32); its public key does not match, which
# the reader refuses: the fuzzer finds its way from here to the document's shape.
KEY_DOC = bytes.fromhex("3051020101300506032b657004220420") + b"\x01" * 32 + bytes.fromhex("812100") + b"\x02" * 32

SEEDS = {
    "fuzz_settings": [
        '{"server":"https://example.org","hidden":false,"opacity":0.55,"interactive":true}',
        '{"server":"http://127.0.0.1:4318","hidden":true}',
        '["https://relay.example.com",false,0.8,true]',
        '["http://[fd12::1]:8080",true]',
        '{"server":"https://example.org","hidden":false,"opacity":1e-320,"x":{"y":[1,[2,{"z":null}]]}}',
        '{"server":"https://example.org","hidden":false,"hidden":true}',
        '\ufeff{"server":"https://example.org","hidden":false}',
        ' \t\r\n{"server":"HTTPS://\u4f8b\u3048.JP:443/","hidden":false,"opacity":-0.0} ',
        '{"server":"http://example.org","hidden":false,"opacity":123456789012345678901234567890}',
        '[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]',
    ],
    "fuzz_url": [
        "https://example.com", "HTTPS://Example.COM:443/", "http://127.1:4318", "http://[::ffff:127.0.0.1]:80/",
        "http://user:pa%20ss@host.example:8080/a/../b/./c?q=1#f", "file:///C:/x/../y", "mailto:someone@example.org",
        "web+demo:/.//not-a-host/", "https://xn--n3h.example/", "https://\u00e9xample.\u4e2d\u56fd/",
        "http://0x7f.0.0.1/", "http://[fd12:3456::1%25eth0]/", "  \t https://exa\nmple.com/ \n\u0001",
        "http:\\\\example.com\\a", "non-spec://h%6Fst:99/p?x#y", "http://1.2.3.4.5/", "https://a..b/",
        "fd12::1", "10.0.0.1",
    ],
    "fuzz_device_record": [
        '{"privateKey":"' + KEY_DOC.hex() + '","token":"t0k3n"}',
        '{"privateKey":"3051","token":"x"}',
        '{"token":"x"}',
        '{"privateKey":42}',
        '\ufeff{}',
        '{} ',
        '[]',
        KEY_DOC,
    ],
    "fuzz_inbound_frame": [
        '{"type":"state","paired":{"id":"p1","partner":{"id":"u2","online":true}},"dnd":false}',
        '{"type":"result","rid":"r1","ok":false,"error":"INVALID","traceId":"' + ID + '"}',
        '{"type":"letters.sync","letters":[{"id":"' + ID + '","kind":"note","text":"\u665a\u5b89 \\u2028\\ud83d\\ude00"}]}',
        '{"type":"action","action":{"kind":"drawing","drawing":{"strokes":[[[0,0],[1.5,-2e3]]]}}}',
        '{"type":"challenge","nonce":"' + "0" * 64 + '","protocol":7}',
        '[1,2.5,-0,1e308,18446744073709551615,-9223372036854775808,true,null,""]',
        '"\\ud800"',
        "[" * 128 + "]" * 128,
        "[" * 129 + "]" * 129,
        '{"a":1}{"b":2}',
    ],
}

REQUESTS = [
    '{"op":"pair.create","rid":"r1"}',
    '{"op":"pair.request","rid":"r2","code":"12345678"}',
    '{"op":"action.send","rid":"r3","id":"' + ID + '","kind":"note","text":"\u665a\u5b89"}',
    '{"op":"action.send","rid":"r4","id":"' + ID + '","kind":"drawing","drawing":{"strokes":[{"color":"#604c47","width":3,"points":[[0,0],[10,10]]}]}}',
    '{"op":"action.ack","rid":"r5","id":"' + ID + '","phase":"received"}',
    '{"op":"profile.set","rid":"r6","profile":{"avatar":"cloud","nickname":" \u5c0f\u732b ","color":"sage","mood":"happy","activity":"focus"},"duration":30.0}',
    '{"op":"profile.quick","rid":"r7","mood":"tired"}',
    '{"op":"dnd.set","rid":"r8","value":true}',
    '{"op":"chat.send","rid":"r9","id":"' + ID + '","text":" hi "}',
    '{"op":"chat.search","rid":"r10","query":"\u518d"}',
    '{"op":"day.add","rid":"r11","day":{"title":"\u7b2c\u4e00\u6b21\u89c1\u9762","date":"2024-02-29","kind":"anniversary","annual":true,"remind":3}}',
    '{"op":"task.invite","rid":"r12","id":"' + ID + '","goal":"plan a trip"}',
    '{"op":"memory.propose","rid":"r13","text":"likes tea"}',
    '{"op":"diagnostic.report","rid":"r14","category":"other","traceId":"' + ID + '"}',
    '{"op":"telemetry.record","rid":"r15","id":"' + ID + '","event":"app.open","code":"NONE"}',
    '{"op":"pet.adopt","rid":"r16"}',
    '{"op":"letter.delete","rid":"' + "\u00e9" * 40 + '","id":"' + ID + '"}',
    '{"op":"' + "x" * 65 + '","rid":"r"}',
    '[{"op":"pair.create"}]',
    '{"op":"pet.adopt","rid":"r17","kind":"cat","name":"\u5c0f\u82b1"}',
    '{"op":"pet.care","rid":"r18","kind":"feed"}',
    '{"op":"game.create","rid":"r19"}',
    '{"op":"place.set","rid":"r20","place":{"cityId":"beijing","weather":false,"distance":true}}',
]
SEEDS["fuzz_relay_request"] = REQUESTS

# Conversations: one frame a line, the first character says who speaks.
SEEDS["fuzz_relay_handle"] = ["A" + r for r in REQUESTS] + [
    "\n".join([
        "A" + REQUESTS[2],
        'B{"op":"action.ack","rid":"a","id":"' + ID + '","phase":"received"}',
        'B{"op":"action.send","rid":"b","id":"' + ID2 + '","kind":"note_reply","text":"\u4f60\u597d","replyTo":"' + ID + '"}',
        'A{"op":"letter.delete","rid":"c","id":"' + ID2 + '"}',
        "T",
    ]),
    "\n".join([
        "A" + REQUESTS[10],
        'B{"op":"day.accept","rid":"d","id":"' + ID + '"}',
        'A{"op":"day.remove","rid":"e","id":"' + ID + '"}',
    ]),
    "\n".join([
        "C" + REQUESTS[0],
        'A{"op":"pair.request","rid":"f","code":"00000000"}',
        'A{"op":"pair.revoke","rid":"g"}',
        "C" + REQUESTS[0],
    ]),
    "\n".join([
        "A" + REQUESTS[8],
        'B{"op":"chat.locate","rid":"h","id":"' + ID + '"}',
        'B{"op":"chat.delete","rid":"i","id":"' + ID + '"}',
        "A" + REQUESTS[11],
        'B{"op":"task.respond","rid":"j","id":"' + ID + '","accept":true}',
        'A{"op":"task.talk","rid":"k","id":"' + ID + '","text":"where?"}',
        'B{"op":"task.close","rid":"l","id":"' + ID + '"}',
    ]),
    'L{"op":"auth","token":"token-alpha","signature":"' + "0" * 128 + '","protocol":7,"version":"0.8.4","platform":"linux"}',
]

# Update manifests as the channel serves them, and some it must refuse.
SEEDS["fuzz_update_manifest"] = [
    '{"version":"0.9.0","notes":"\u4fee\u590d","pub_date":"2026-12-01T08:00:00Z","platforms":{"linux-x86_64":{"url":"https://updates.example/downloads/updates/nookling-0.9.0.tar.gz","signature":"dW50cnVzdGVk"}}}',
    '{"version":"1.0.0-rc.1+build.5","notes":null,"pub_date":"2024-02-29t23:59:60.123+08:00"}',
    '{"version":"0.9.0","pub_date":"2023-02-29T00:00:00Z"}',
    '{"version":"0.9.0","version":"1.0.0"}',
    '{"version":"01.2.3","url":"x","signature":"y"}',
    '{"version":"0.9.0","platforms":{"linux-x86_64":{"url":5}}}',
    '[]',
]

# A throw-away minisign key (first line, base64 of its public key document) and signatures made
# with it over the fuzz target's package text "nookling fuzz package\n": prehashed and legacy.
MINISIGN_KEY = "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRkRGNjBFNzI2NEU2NTNEMQpSV1RSVStaa2NnNzIvYVB6WFFpT1d5VmNlRXRheTVzOHVGck0vS2EwTHBzVTB6OXVQa3FQVWdWVAo="
MINISIGN_PREHASHED = """untrusted comment: signature from minisign secret key
RUTRU+Zkcg72/ZsD2AkDO6BP9RC37oFSMsq2JTSxhSUaaBAdWmAvxjVWkHv/Lqs1XdkYJzQIIxmrWAUZ6s04duNF0jziCOzlxQo=
trusted comment: timestamp:1800000000 file:pkg version:1.2.3
AYbL6qUKcmnnbsTzv5m2onq7s5BMDEJoqV7hEIWaFpFlV2Uz6xh2u+7+SgxaVk4qScz9AYi80Z8glTwVCWoaBg==
"""
MINISIGN_LEGACY = """untrusted comment: signature from minisign secret key
RWTRU+Zkcg72/QmA5bYLoxW3zTh8CN7gURJIAf3cKiF5otOordkDL81o/xKgLE1ArWUvyXIgEOaREfYtSPh3kU2JFreXLsRrNQE=
trusted comment: timestamp:1800000000 file:pkg version:1.2.3
urtTuOCxd48ogf4oF2cjR4nollNZYVj8DTV/E6GZyJKNdBOVxp6xj3ZqjQve16GC1mS7MM0n8NgCYTZpFpshBQ==
"""
SEEDS["fuzz_minisign"] = [
    MINISIGN_KEY + "\n" + MINISIGN_PREHASHED,
    MINISIGN_KEY + "\n" + MINISIGN_LEGACY,
    "\n" + MINISIGN_PREHASHED,
    MINISIGN_KEY + "\n" + MINISIGN_PREHASHED.replace("version:1.2.3", "version:1.2.4"),
    "timestamp:1800000000 file:pkg version:1.2.3 version:2.0.0",
]


def write_relay_dictionary():
    root = HERE.parent
    # Every feature lists its ops with their rules in its <name>_feature.cpp; the shared member
    # rules are in relay/core/request_rules.cpp. Feature names are no words of the protocol.
    sources = [root / "relay" / "features.cpp", root / "relay" / "core" / "request_rules.cpp"]
    sources += sorted((root / "relay").glob("*/*_feature.cpp"))
    catalogue = "\n".join(line for source in sources for line in source.read_text().splitlines()
                          if ".name =" not in line)
    ops = sorted(set(re.findall(r'(?:\{|Op\()"([a-z]+\.[a-z]+)"', catalogue)))
    members = sorted(set(re.findall(r'"([a-zA-Z]+)"', catalogue)) - set(ops))
    lines = ["# The relay protocol: ops and member names of the request catalogue (relay/*/*_feature.cpp)"]
    lines += ['"\\"%s\\""' % word for word in ops + members]
    lines += ['"\\"op\\":"', '"\\"rid\\":"', '"%s"' % ID, '"2024-02-29"']
    # Line breaks start the next frame of a relay conversation, with who sends it.
    lines += ['"\\x0a%s"' % who for who in ("", "B", "C", "L", "T")]
    json_tokens = (HERE / "dict" / "json.dict").read_text()
    (HERE / "dict" / "relay.dict").write_text(json_tokens + "\n".join(lines) + "\n")


def main():
    write_relay_dictionary()
    for target, seeds in SEEDS.items():
        folder = HERE / "corpus" / target
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.glob("seed-*"):
            old.unlink()
        for index, seed in enumerate(seeds):
            data = seed if isinstance(seed, bytes) else seed.encode("utf-8")
            (folder / f"seed-{index:02d}").write_bytes(data)


if __name__ == "__main__":
    main()
