// The catalogue's member rules as the relay enforces them, without a network.
#include <gtest/gtest.h>

#include "relay/actions/drawing_rule.h"
#include "relay/core/request_rules.h"
#include "relay/core/requests.h"
#include "relay/core/text_rules.h"
#include "relay/features.h"

namespace nookling::relay {
namespace {

using nlohmann::json;

// Lengths are counted in UTF-16 code units, not bytes or code points. Malformed input yields a
// result that tests false instead of a partial count, so callers must check it before using the
// number.
TEST(TextRules, CountsUtf16UnitsAndRejectsBrokenUtf8) {
  EXPECT_EQ(utf16_length("abc"), 3u);
  // These three characters take nine bytes in UTF-8 but one UTF-16 unit each, so a byte count
  // would give 9 here.
  EXPECT_EQ(utf16_length("小云朵"), 3u);
  EXPECT_EQ(utf16_length("\xF0\x9F\x98\x80"), 2u);  // an emoji outside the basic plane
  EXPECT_FALSE(utf16_length("\xC3"));                // cut short
  // These two bytes would decode to U+002F, a plain slash that fits in one byte. UTF-8 permits
  // just the shortest form, so the pair is refused although its bit pattern looks complete.
  EXPECT_FALSE(utf16_length("\xC0\xAF"));            // overlong
  EXPECT_FALSE(utf16_length("\xED\xA0\x80"));        // a surrogate
}

// Trimming touches the two ends and leaves inner spaces alone, and a string of nothing but white
// space becomes empty.
TEST(TextRules, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(trim_white_space("  hi \n"), "hi");
  // U+3000 and U+00A0 take three and two bytes in UTF-8, so trimming has to work on decoded
  // characters; a byte-by-byte ASCII test would leave both in place.
  EXPECT_EQ(trim_white_space("\u3000小云朵\u00a0"), "小云朵");
  EXPECT_EQ(trim_white_space(" \t "), "");
  EXPECT_EQ(trim_white_space("a b"), "a b");
}

// The version is the first digit of the third group and the variant the first digit of the fourth.
// Both are checked, and letters may be in either case.
TEST(TextRules, UuidForms) {
  EXPECT_TRUE(is_uuid("3f1c2a9e-7b4d-4c1a-9e2f-0a1b2c3d4e5f"));
  EXPECT_TRUE(is_uuid("3F1C2A9E-7B4D-4C1A-BE2F-0A1B2C3D4E5F"));
  // The all-zero and all-f forms are accepted as whole values, even though their version and
  // variant digits would not pass in an ordinary id: version 0 is refused two lines below.
  EXPECT_TRUE(is_uuid("00000000-0000-0000-0000-000000000000"));
  EXPECT_TRUE(is_uuid("ffffffff-ffff-ffff-ffff-ffffffffffff"));
  EXPECT_FALSE(is_uuid("3f1c2a9e-7b4d-0c1a-9e2f-0a1b2c3d4e5f"));  // version 0
  EXPECT_FALSE(is_uuid("3f1c2a9e-7b4d-4c1a-7e2f-0a1b2c3d4e5f"));  // variant 7
  // The first hyphen is gone and a digit is added at the end, so the text is still 36 characters
  // long. A length check alone would let it through; hyphen positions must be checked too.
  EXPECT_FALSE(is_uuid("3f1c2a9e7b4d-4c1a-9e2f-0a1b2c3d4e5f0"));
}

constexpr const char* kId = "3f1c2a9e-7b4d-4c1a-9e2f-0a1b2c3d4e5f";

// Takes the request by value and adds the member to that copy. It needs a JSON object, since a
// string key on an array throws, which is why the not_object case is built without it.
json with_rid(json request) {
  request["rid"] = "r1";
  return request;
}

// Builds a stroke whose only variable is its point count. The x value wraps, so point 512 is back
// at x = 0 and y stays at 400, which keeps long strokes inside the canvas and lets tests exceed a
// count without also breaking a coordinate rule.
json stroke(int points) {
  json list = json::array();
  for (int i = 0; i < points; ++i) list.push_back({i % 512, 400});
  return {{"color", "#604c47"}, {"width", 7}, {"points", list}};
}

// One row of the table: a request and the refusal code expected for it, where nullopt means
// accepted. The refusal is a view that owns no text, so it should point at a string literal or
// something else that outlives the tests.
struct RuleCase {
  const char* name;
  json request;
  std::optional<std::string_view> refusal;
  // GoogleTest finds this by argument-dependent lookup and prints the short case name as the
  // parameter instead of a dump of the struct.
  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

class RequestRule : public ::testing::TestWithParam<RuleCase> {};

// Compares the whole optional, so a wrong code fails just as a missing or unexpected refusal does.
// The request is dumped to the failure message to show which input was judged.
TEST_P(RequestRule, AcceptsOrRefusesAsTheCatalogueSays) {
  const auto& c = GetParam();
  auto checked = check_request(relay_catalogue(), c.request);
  EXPECT_EQ(checked.refusal, c.refusal) << c.request.dump();
}

// Returns an accepted profile with at most one member replaced or added, so a refusal can be
// traced to that member. Without a key the value is ignored. The spaces around the base nickname
// are deliberate input: profile_set expects them to be accepted.
json profile_with(const char* key = nullptr, json value = nullptr) {
  json profile = {{"nickname", " 小云朵 "}, {"color", "sage"}, {"mood", "happy"}, {"activity", "focus"}};
  if (key) profile[key] = value;
  return profile;
}

// Most refused rows differ from an accepted one in a single respect, which ties the refusal to one
// rule. Limits are probed at their edge: a note of 480 letters passes and 481 fails; round 2 with
// choice 3 passes, while round 3 or choice 4 fails. Types are strict, so an eight-digit number is
// not a code and 1 is not true. A known but unavailable operation gives UNSUPPORTED, an unknown
// one INVALID. Row names become test names, so they must be unique and use just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, RequestRule,
    ::testing::Values(
        RuleCase{"pair_create", with_rid({{"op", "pair.create"}}), std::nullopt},
        RuleCase{"pair_create_extra", with_rid({{"op", "pair.create"}, {"x", 1}}), "INVALID"},
        RuleCase{"pair_request", with_rid({{"op", "pair.request"}, {"code", "01234567"}}), std::nullopt},
        RuleCase{"pair_request_7", with_rid({{"op", "pair.request"}, {"code", "0123456"}}), "INVALID"},
        RuleCase{"pair_request_9", with_rid({{"op", "pair.request"}, {"code", "012345678"}}), "INVALID"},
        RuleCase{"pair_request_sign", with_rid({{"op", "pair.request"}, {"code", "0123-567"}}), "INVALID"},
        RuleCase{"pair_request_number", with_rid({{"op", "pair.request"}, {"code", 12345678}}), "INVALID"},
        RuleCase{"pair_confirm", with_rid({{"op", "pair.confirm"}, {"requestId", kId}}), std::nullopt},
        RuleCase{"pair_confirm_not_uuid", with_rid({{"op", "pair.confirm"}, {"requestId", "abc"}}), "INVALID"},
        RuleCase{"dnd", with_rid({{"op", "dnd.set"}, {"value", true}}), std::nullopt},
        RuleCase{"dnd_number", with_rid({{"op", "dnd.set"}, {"value", 1}}), "INVALID"},
        RuleCase{"receive_missing", with_rid({{"op", "receive.set"}}), "INVALID"},
        RuleCase{"profile_set", with_rid({{"op", "profile.set"}, {"profile", profile_with()}, {"duration", 60}}), std::nullopt},
        RuleCase{"profile_set_45", with_rid({{"op", "profile.set"}, {"profile", profile_with()}, {"duration", 45}}), "INVALID"},
        RuleCase{"profile_set_expires",
                 with_rid({{"op", "profile.set"}, {"profile", profile_with("expires", 0)}, {"duration", 60}}),
                 "INVALID"},
        RuleCase{"profile_set_long_name",
                 with_rid({{"op", "profile.set"},
                           {"profile", profile_with("nickname", "一二三四五六七八九十一二三四五六七")},
                           {"duration", 30}}),
                 "INVALID"},
        RuleCase{"profile_set_blank_name",
                 with_rid({{"op", "profile.set"}, {"profile", profile_with("nickname", "   ")}, {"duration", 30}}),
                 "INVALID"},
        RuleCase{"profile_set_avatar",
                 with_rid({{"op", "profile.set"}, {"profile", profile_with("avatar", "cool-cat")}, {"duration", 480}}),
                 std::nullopt},
        RuleCase{"profile_quick_mood", with_rid({{"op", "profile.quick"}, {"mood", "miss"}}), std::nullopt},
        RuleCase{"profile_quick_none", with_rid({{"op", "profile.quick"}}), "INVALID"},
        RuleCase{"profile_quick_bad", with_rid({{"op", "profile.quick"}, {"activity", "sleep"}}), "INVALID"},
        RuleCase{"hug", with_rid({{"op", "action.send"}, {"id", kId}, {"kind", "hug"}}), std::nullopt},
        RuleCase{"hug_back", with_rid({{"op", "action.send"}, {"id", kId}, {"kind", "hug_back"}, {"replyTo", kId}}), std::nullopt},
        RuleCase{"hug_with_text", with_rid({{"op", "action.send"}, {"id", kId}, {"kind", "hug"}, {"text", "x"}}), "INVALID"},
        RuleCase{"unknown_kind", with_rid({{"op", "action.send"}, {"id", kId}, {"kind", "wave"}}), "INVALID"},
        RuleCase{"note", with_rid({{"op", "action.send"}, {"id", kId}, {"kind", "note"}, {"text", "晚安"}}), std::nullopt},
        RuleCase{"note_480", with_rid({{"op", "action.send"}, {"id", kId}, {"kind", "note"}, {"text", std::string(480, 'a')}}), std::nullopt},
        RuleCase{"note_481", with_rid({{"op", "action.send"}, {"id", kId}, {"kind", "note"}, {"text", std::string(481, 'a')}}), "INVALID"},
        RuleCase{"note_blank", with_rid({{"op", "action.send"}, {"id", kId}, {"kind", "note"}, {"text", "  "}}), "INVALID"},
        RuleCase{"note_null_reply", with_rid({{"op", "action.send"}, {"id", kId}, {"kind", "note"}, {"text", "a"}, {"replyTo", nullptr}}), "INVALID"},
        RuleCase{"drawing", with_rid({{"op", "action.send"}, {"id", kId}, {"kind", "drawing"}, {"drawing", {{"strokes", {stroke(3)}}}}}), std::nullopt},
        RuleCase{"drawing_missing", with_rid({{"op", "action.send"}, {"id", kId}, {"kind", "drawing"}}), "INVALID"},
        RuleCase{"action_bad_id", with_rid({{"op", "action.send"}, {"id", "x"}, {"kind", "hug"}}), "INVALID"},
        RuleCase{"ack", with_rid({{"op", "action.ack"}, {"id", kId}, {"phase", "shown"}}), std::nullopt},
        RuleCase{"ack_stored", with_rid({{"op", "action.ack"}, {"id", kId}, {"phase", "stored"}}), "INVALID"},
        RuleCase{"letter_delete", with_rid({{"op", "letter.delete"}, {"id", kId}}), std::nullopt},
        RuleCase{"telemetry", with_rid({{"op", "telemetry.record"}, {"id", kId}, {"event", "client.error"}, {"code", "CLIENT_ERROR"}}), std::nullopt},
        RuleCase{"telemetry_code", with_rid({{"op", "telemetry.record"}, {"id", kId}, {"event", "client.error"}, {"code", "OOPS"}}), "INVALID"},
        RuleCase{"report", with_rid({{"op", "diagnostic.report"}, {"category", "connection"}}), std::nullopt},
        RuleCase{"report_trace", with_rid({{"op", "diagnostic.report"}, {"category", "other"}, {"traceId", kId}}), std::nullopt},
        RuleCase{"report_bad_trace", with_rid({{"op", "diagnostic.report"}, {"category", "other"}, {"traceId", "x"}}), "INVALID"},
        RuleCase{"report_category", with_rid({{"op", "diagnostic.report"}, {"category", "weather"}}), "INVALID"},
        RuleCase{"chat_send", with_rid({{"op", "chat.send"}, {"id", kId}, {"text", " hi "}}), std::nullopt},
        RuleCase{"chat_blank", with_rid({{"op", "chat.send"}, {"id", kId}, {"text", "  "}}), "INVALID"},
        RuleCase{"search_empty", with_rid({{"op", "chat.search"}, {"query", ""}}), std::nullopt},
        RuleCase{"task_respond", with_rid({{"op", "task.respond"}, {"id", kId}, {"accept", false}}), std::nullopt},
        RuleCase{"task_respond_extra", with_rid({{"op", "task.respond"}, {"id", kId}, {"accept", false}, {"text", "x"}}), "INVALID"},
        RuleCase{"mini_op", with_rid({{"op", "mini.close"}}), "UNSUPPORTED"},
        RuleCase{"pet_care", with_rid({{"op", "pet.care"}, {"kind", "feed"}}), std::nullopt},
        RuleCase{"pet_care_kind", with_rid({{"op", "pet.care"}, {"kind", "walk"}}), "INVALID"},
        RuleCase{"pet_adopt_long", with_rid({{"op", "pet.adopt"}, {"kind", "dog"}, {"name", std::string(17, 'x')}}), "INVALID"},
        RuleCase{"game_answer", with_rid({{"op", "game.answer"}, {"id", kId}, {"round", 2}, {"choice", 3}}), std::nullopt},
        RuleCase{"game_answer_round", with_rid({{"op", "game.answer"}, {"id", kId}, {"round", 3}, {"choice", 0}}), "INVALID"},
        RuleCase{"game_answer_choice", with_rid({{"op", "game.answer"}, {"id", kId}, {"round", 0}, {"choice", 4}}), "INVALID"},
        RuleCase{"unknown_op", with_rid({{"op", "wave.hello"}}), "INVALID"},
        RuleCase{"no_op", with_rid({{"value", true}}), "INVALID"},
        RuleCase{"no_rid", json{{"op", "pair.create"}}, "INVALID"},
        RuleCase{"not_object", json::array({"pair.create"}), "INVALID"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawingRule, HoldsTheLimits) {
  json ok = {{"strokes", {stroke(1)}}};
  EXPECT_TRUE(is_valid_drawing(ok));
  // The far corner is inside: both upper bounds, 512 and 400, are inclusive.
  json corner = {{"strokes", {{{"color", "#fffaf3"}, {"width", 28}, {"points", {{512, 400}}}}}}};
  EXPECT_TRUE(is_valid_drawing(corner));
  // Half a unit past the edge is refused, so the coordinate must be compared before any rounding
  // down to 512.
  json outside = {{"strokes", {{{"color", "#fffaf3"}, {"width", 28}, {"points", {{512.5, 0}}}}}}};
  EXPECT_FALSE(is_valid_drawing(outside));
  // Colour and point are fine here, which leaves the width as the reason for refusal.
  json width5 = {{"strokes", {{{"color", "#604c47"}, {"width", 5}, {"points", {{1, 1}}}}}}};
  EXPECT_FALSE(is_valid_drawing(width5));
  // A copy is changed, so ok stays valid. One unknown member inside a stroke is enough to refuse
  // the whole drawing.
  json extra = ok;
  extra["strokes"][0]["alpha"] = 1;
  EXPECT_FALSE(is_valid_drawing(extra));
  EXPECT_FALSE(is_valid_drawing(json{{"strokes", json::array()}}));
  // 101 strokes of one point each hold just 101 points, far below the 5000 accepted further down,
  // so it is the number of strokes that is refused.
  json many = {{"strokes", json::array()}};
  for (int i = 0; i < 101; ++i) many["strokes"].push_back(stroke(1));
  EXPECT_FALSE(is_valid_drawing(many));
  // Five strokes of 1000 points make exactly 5000, which is still accepted.
  json points5000 = {{"strokes", json::array()}};
  for (int i = 0; i < 5; ++i) points5000["strokes"].push_back(stroke(1000));
  EXPECT_TRUE(is_valid_drawing(points5000));
  // One more valid point brings the first stroke to 1001 and the drawing to 5001, and the same
  // drawing is now refused.
  points5000["strokes"][0]["points"].push_back({1, 1});
  EXPECT_FALSE(is_valid_drawing(points5000));
}

TEST(FrameParsing, RefusesDeepNestingAndTrailingText) {
  EXPECT_TRUE(parse_frame(R"({"op":"pair.create","rid":"1"})"));
  // The brackets balance, so this is well-formed JSON and syntax is not what gets it refused.
  EXPECT_FALSE(parse_frame(std::string(10000, '[') + std::string(10000, ']')));
  EXPECT_TRUE(parse_frame(R"({"text":"[[[[[[[[[[[[[[[[[[[[[[[["})"));  // brackets inside a string do not count
  // Each object would parse alone, but a frame must hold exactly one JSON value, so the parser may
  // not stop after the first and ignore the rest.
  EXPECT_FALSE(parse_frame(R"({"op":"x"} {"op":"y"})"));
  EXPECT_FALSE(parse_frame("not json"));
}

}  // namespace
}  // namespace nookling::relay
