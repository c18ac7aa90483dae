# Turns the protocol's shared tables (config/shared) into C++ headers, so that the relay and the
# program never keep a copy of their own. A table that is not what it should be (a missing or
# mistyped member, an empty list, an id twice) stops the build with its file and place named.
#   cmake -DPROFILE_WORDS=profile-words.json -DDRAWING=drawing.json -DTEXT_LIMITS=text-limits.json
#         -DPROTOCOL_WORDS=protocol-words.json -DPET=pet.json -DOUTPUT_DIR=<include root> -P generate_tables.cmake
# writes <include root>/protocol/{profile_words,drawing_table,text_limits,protocol_words,pet_table}.h.
cmake_minimum_required(VERSION 3.20)

# The fault on one line of its own (an error message would be wrapped), then the stop.
function(table_error file message)
  message(NOTICE "Bad shared table ${file}: ${message}")
  message(FATAL_ERROR "A shared table is bad (see the line above); the build stops here.")
endfunction()

# The value at `path` (members and indices) of the table in `file`, checked to be of `type`
# (STRING, NUMBER, BOOLEAN, ARRAY, OBJECT).
function(table_get out text file type)
  string(JSON actual ERROR_VARIABLE failure TYPE "${text}" ${ARGN})
  string(REPLACE ";" "." where "${ARGN}")
  if(failure)
    table_error("${file}" "'${where}' is missing")
  endif()
  if(NOT actual STREQUAL type)
    table_error("${file}" "'${where}' is ${actual}, not ${type}")
  endif()
  string(JSON value GET "${text}" ${ARGN})
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# A whole number: `pattern` ^[1-9][0-9]*$ for one above 0, ^(0|[1-9][0-9]*)$ with 0 allowed.
function(table_whole out pattern what text file)
  table_get(value "${text}" "${file}" NUMBER ${ARGN})
  string(REPLACE ";" "." where "${ARGN}")
  if(NOT value MATCHES "${pattern}")
    table_error("${file}" "'${where}' is ${value}, not ${what}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(table_integer out text file)
  table_whole(value "^[1-9][0-9]*$" "a whole number above 0" "${text}" "${file}" ${ARGN})
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# A whole number, 0 allowed.
function(table_count out text file)
  table_whole(value "^(0|[1-9][0-9]*)$" "a whole number" "${text}" "${file}" ${ARGN})
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The length of the list at `path`; an empty list is an error.
function(table_list_length out text file)
  table_get(list "${text}" "${file}" ARRAY ${ARGN})
  string(JSON count LENGTH "${text}" ${ARGN})
  if(count EQUAL 0)
    string(REPLACE ";" "." where "${ARGN}")
    table_error("${file}" "'${where}' is an empty list")
  endif()
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# A text member, quoted as a C++ string literal (UTF-8 bytes as they stand).
function(table_text out text file)
  table_get(value "${text}" "${file}" STRING ${ARGN})
  string(REPLACE ";" "." where "${ARGN}")
  if(value STREQUAL "" OR value MATCHES "[\"\\\\\n\r\t]")
    table_error("${file}" "'${where}' is empty or holds a quote, a backslash or a line break")
  endif()
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# The distinct values of the list at `key`: its entries, or each entry's member at the path in
# ARGN. `pattern` is WHOLE for whole numbers above 0, else the regular expression a text must
# match, which `what` describes.
function(distinct_values out text file key pattern what)
  table_list_length(count "${text}" "${file}" ${key})
  math(EXPR last "${count} - 1")
  set(values "")
  foreach(index RANGE ${last})
    if(pattern STREQUAL "WHOLE")
      table_integer(value "${text}" "${file}" ${key} ${index} ${ARGN})
    else()
      table_get(value "${text}" "${file}" STRING ${key} ${index} ${ARGN})
      if(NOT value MATCHES "${pattern}")
        set(path ${key} ${index} ${ARGN})
        string(REPLACE ";" "." where "${path}")
        table_error("${file}" "'${where}' is \"${value}\", not ${what}")
      endif()
    endif()
    if(value IN_LIST values)
      table_error("${file}" "'${key}' holds ${value} twice")
    endif()
    list(APPEND values "${value}")
  endforeach()
  set(${out} "${values}" PARENT_SCOPE)
endfunction()

function(quoted out values)
  list(TRANSFORM values PREPEND "\"")
  list(TRANSFORM values APPEND "\"")
  set(${out} "${values}" PARENT_SCOPE)
endfunction()

# A list of words: objects with a distinct `id` (lower-case letters and dashes) and the text
# members named after it. Sets <prefix>_ids (quoted), <prefix>_count and <prefix>_<member> (quoted).
function(word_list prefix text file key)
  distinct_values(ids "${text}" "${file}" ${key} "^[a-z][a-z-]*$" "lower-case letters and dashes" id)
  list(LENGTH ids count)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    foreach(member IN LISTS ARGN)
      table_text(value "${text}" "${file}" ${key} ${index} ${member})
      list(APPEND values_${member} "${value}")
    endforeach()
  endforeach()
  quoted(ids "${ids}")
  set(${prefix}_count ${count} PARENT_SCOPE)
  set(${prefix}_ids "${ids}" PARENT_SCOPE)
  foreach(member IN LISTS ARGN)
    set(${prefix}_${member} "${values_${member}}" PARENT_SCOPE)
  endforeach()
endfunction()

function(read_table out file)
  if(NOT EXISTS "${file}")
    table_error("${file}" "no such file")
  endif()
  file(READ "${file}" text)
  string(JSON type ERROR_VARIABLE failure TYPE "${text}")
  if(failure OR NOT type STREQUAL "OBJECT")
    table_error("${file}" "not a JSON object ${failure}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(join out values)
  string(REPLACE ";" ", " joined "${values}")
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# {id, label} pairs as C++ initialisers.
function(labelled_rows out ids labels)
  set(rows "")
  foreach(id label IN ZIP_LISTS ids labels)
    list(APPEND rows "{${id}, ${label}}")
  endforeach()
  join(joined "${rows}")
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

function(write_header name source body)
  file(CONFIGURE OUTPUT "${OUTPUT_DIR}/protocol/${name}"
       CONTENT "// Generated from config/shared/${source} by generate_tables.cmake; edit the JSON, not this file.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nookling::protocol {

${body}
}  // namespace nookling::protocol
" @ONLY)
endfunction()

foreach(input IN ITEMS PROFILE_WORDS DRAWING TEXT_LIMITS PROTOCOL_WORDS PET OUTPUT_DIR)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "generate_tables.cmake needs -D${input}=...")
  endif()
endforeach()

# --- profile-words.json: the words of a shared status and the labels screens show.
read_table(profile "${PROFILE_WORDS}")
word_list(avatar "${profile}" "${PROFILE_WORDS}" avatars name description)
word_list(color "${profile}" "${PROFILE_WORDS}" colors label)
word_list(mood "${profile}" "${PROFILE_WORDS}" moods label)
word_list(activity "${profile}" "${PROFILE_WORDS}" activities label)
set(busy_ids "")
math(EXPR last "${activity_count} - 1")
foreach(index RANGE ${last})
  table_get(busy "${profile}" "${PROFILE_WORDS}" BOOLEAN activities ${index} busy)
  if(busy)
    list(GET activity_ids ${index} id)
    list(APPEND busy_ids "${id}")
  endif()
endforeach()
list(LENGTH busy_ids busy_count)
distinct_values(minutes "${profile}" "${PROFILE_WORDS}" durations WHOLE "" minutes)
list(LENGTH minutes duration_count)
math(EXPR last "${duration_count} - 1")
foreach(index RANGE ${last})
  table_text(label "${profile}" "${PROFILE_WORDS}" durations ${index} label)
endforeach()
table_integer(default_duration "${profile}" "${PROFILE_WORDS}" defaultDuration)
if(NOT default_duration IN_LIST minutes)
  table_error("${PROFILE_WORDS}" "'defaultDuration' ${default_duration} is none of the durations")
endif()
join(avatars "${avatar_ids}")
join(colors "${color_ids}")
join(moods "${mood_ids}")
join(activities "${activity_ids}")
join(busy "${busy_ids}")
join(durations "${minutes}")
labelled_rows(mood_rows "${mood_ids}" "${mood_label}")
labelled_rows(activity_rows "${activity_ids}" "${activity_label}")
write_header(profile_words.h profile-words.json "\
// A word of the protocol and the Chinese label that screens show for it.
struct Labelled {
  std::string_view id;
  std::string_view label;
};

inline constexpr std::array<std::string_view, ${avatar_count}> kAvatars{${avatars}};
inline constexpr std::array<std::string_view, ${color_count}> kColors{${colors}};
inline constexpr std::array<std::string_view, ${mood_count}> kMoods{${moods}};
inline constexpr std::array<std::string_view, ${activity_count}> kActivities{${activities}};
// Activities that hold back instant interactions.
inline constexpr std::array<std::string_view, ${busy_count}> kBusyActivities{${busy}};
inline constexpr std::array<Labelled, ${mood_count}> kMoodLabels{{${mood_rows}}};
inline constexpr std::array<Labelled, ${activity_count}> kActivityLabels{{${activity_rows}}};
// How long a shared status lasts, in minutes.
inline constexpr std::array<int, ${duration_count}> kProfileDurations{${durations}};
inline constexpr int kDefaultProfileDuration = ${default_duration};
")

# --- drawing.json: the sheet, the pens and the bounds of a hand drawing.
read_table(drawing "${DRAWING}")
table_integer(sheet_width "${drawing}" "${DRAWING}" width)
table_integer(sheet_height "${drawing}" "${DRAWING}" height)
distinct_values(pens "${drawing}" "${DRAWING}" pens
                "^#[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$" "a colour #rrggbb in lower case")
list(LENGTH pens pen_count)
quoted(pens "${pens}")
distinct_values(widths "${drawing}" "${DRAWING}" widths WHOLE "")
list(LENGTH widths width_count)
foreach(bound IN ITEMS maxStrokes maxStrokePoints maxPoints maxText)
  table_integer(${bound} "${drawing}" "${DRAWING}" ${bound})
endforeach()
join(pens "${pens}")
join(widths "${widths}")
write_header(drawing_table.h drawing.json "\
// The sheet, in drawing units; points lie within [0, width] x [0, height].
inline constexpr double kDrawingWidth = ${sheet_width};
inline constexpr double kDrawingHeight = ${sheet_height};
inline constexpr std::array<std::string_view, ${pen_count}> kPens{${pens}};
inline constexpr std::array<double, ${width_count}> kPenWidths{${widths}};
inline constexpr std::size_t kMaxStrokes = ${maxStrokes};
inline constexpr std::size_t kMaxStrokePoints = ${maxStrokePoints};
inline constexpr std::size_t kMaxDrawingPoints = ${maxPoints};
// The drawing's JSON text, in bytes as the relay writes it.
inline constexpr std::size_t kMaxDrawingText = ${maxText};
")

# --- text-limits.json: each `name` becomes kNameMax.
read_table(limits "${TEXT_LIMITS}")
string(JSON limit_count LENGTH "${limits}")
if(limit_count EQUAL 0)
  table_error("${TEXT_LIMITS}" "no limits")
endif()
math(EXPR last "${limit_count} - 1")
set(limit_rows "")
foreach(index RANGE ${last})
  string(JSON name MEMBER "${limits}" ${index})
  if(NOT name MATCHES "^[a-z][A-Za-z]*$")
    table_error("${TEXT_LIMITS}" "'${name}' is not a camelCase name")
  endif()
  table_integer(value "${limits}" "${TEXT_LIMITS}" ${name})
  string(SUBSTRING "${name}" 0 1 first)
  string(SUBSTRING "${name}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  string(APPEND limit_rows "inline constexpr std::size_t k${first}${rest}Max = ${value};\n")
endforeach()
write_header(text_limits.h text-limits.json "\
// Lengths of texts in UTF-16 code units after trimming, but kNoteCodePointsMax, which counts
// characters as a person does (code points).
${limit_rows}")

# --- protocol-words.json: the ops, action kinds, day kinds, usage statistics' words and error codes.
read_table(words "${PROTOCOL_WORDS}")
distinct_values(ops "${words}" "${PROTOCOL_WORDS}" ops "^[a-z]+[.][a-z.]*[a-z]$" "an op name (words joined by dots)")
list(LENGTH ops op_count)
distinct_values(kinds "${words}" "${PROTOCOL_WORDS}" actionKinds "^[a-z][a-z_]*$" "lower-case letters and underscores" id)
list(LENGTH kinds kind_count)
set(kind_rows "")
set(index 0)
foreach(kind IN LISTS kinds)
  set(flags "")
  foreach(flag IN ITEMS letter text drawing)
    table_get(value "${words}" "${PROTOCOL_WORDS}" BOOLEAN actionKinds ${index} ${flag})
    if(value)
      list(APPEND flags true)
    else()
      list(APPEND flags false)
    endif()
  endforeach()
  join(flags "${flags}")
  list(APPEND kind_rows "{\"${kind}\", ${flags}}")
  math(EXPR index "${index} + 1")
endforeach()
distinct_values(day_kinds "${words}" "${PROTOCOL_WORDS}" dayKinds "^[a-z][a-z-]*$" "lower-case letters and dashes")
list(LENGTH day_kinds day_kind_count)
distinct_values(events "${words}" "${PROTOCOL_WORDS}" telemetryEvents "^[a-z][a-z.]*[a-z]$" "lower-case words joined by dots")
list(LENGTH events event_count)
distinct_values(telemetry_codes "${words}" "${PROTOCOL_WORDS}" telemetryCodes "^[A-Z][A-Z_]*$" "upper-case letters and underscores")
list(LENGTH telemetry_codes telemetry_code_count)
distinct_values(categories "${words}" "${PROTOCOL_WORDS}" reportCategories "^[a-z][a-z-]*$" "lower-case letters and dashes")
list(LENGTH categories category_count)
distinct_values(error_codes "${words}" "${PROTOCOL_WORDS}" errorCodes "^[A-Z][A-Z_]*[A-Z]$" "upper-case words joined by underscores")
# Each code as a named constant: RATE_LIMIT becomes kRateLimit.
set(code_rows "")
foreach(code IN LISTS error_codes)
  string(TOLOWER "${code}" lower)
  string(REPLACE "_" ";" parts "${lower}")
  set(name "k")
  foreach(part IN LISTS parts)
    string(SUBSTRING "${part}" 0 1 first)
    string(SUBSTRING "${part}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND name "${first}${rest}")
  endforeach()
  string(APPEND code_rows "inline constexpr std::string_view ${name} = \"${code}\";\n")
endforeach()
foreach(list IN ITEMS ops day_kinds events telemetry_codes categories)
  quoted(${list} "${${list}}")
  join(${list} "${${list}}")
endforeach()
join(kind_rows "${kind_rows}")
write_header(protocol_words.h protocol-words.json "\
// Every op of the protocol, offered by this relay or not.
inline constexpr std::array<std::string_view, ${op_count}> kOps{${ops}};

// An action kind: letters stay in the partner's mailbox, the others are instant actions played
// once, only while the partner is there.
struct ActionKindWord {
  std::string_view name;
  bool letter;
  bool carries_text;     // a note's text travels with it
  bool carries_drawing;  // the picture travels with it
};
inline constexpr std::array<ActionKindWord, ${kind_count}> kActionKinds{{${kind_rows}}};

inline constexpr std::array<std::string_view, ${day_kind_count}> kDayKinds{${day_kinds}};

// Usage statistics and problem reports.
inline constexpr std::array<std::string_view, ${event_count}> kTelemetryEvents{${events}};
inline constexpr std::array<std::string_view, ${telemetry_code_count}> kTelemetryCodes{${telemetry_codes}};
inline constexpr std::array<std::string_view, ${category_count}> kReportCategories{${categories}};

// The codes the relay answers refusals with.
namespace codes {
${code_rows}}  // namespace codes
")

# --- pet.json: the shared pet's kinds, cares, decorations and the growth they need.
read_table(pet "${PET}")
distinct_values(pet_kinds "${pet}" "${PET}" kinds "^[a-z][a-z-]*$" "lower-case letters and dashes")
list(LENGTH pet_kinds pet_kind_count)
distinct_values(care_kinds "${pet}" "${PET}" careKinds "^[a-z][a-z-]*$" "lower-case letters and dashes")
list(LENGTH care_kinds care_kind_count)
distinct_values(decorations "${pet}" "${PET}" decorations "^[a-z][a-z-]*$" "lower-case letters and dashes" id)
set(decoration_rows "")
set(index 0)
foreach(decoration IN LISTS decorations)
  table_count(growth "${pet}" "${PET}" decorations ${index} growth)
  list(APPEND decoration_rows "{\"${decoration}\", ${growth}}")
  math(EXPR index "${index} + 1")
endforeach()
list(LENGTH decorations decoration_count)
table_integer(photo_growth "${pet}" "${PET}" photoGrowth)
quoted(pet_kinds "${pet_kinds}")
quoted(care_kinds "${care_kinds}")
join(pet_kinds "${pet_kinds}")
join(care_kinds "${care_kinds}")
join(decoration_rows "${decoration_rows}")
write_header(pet_table.h pet.json "\
inline constexpr std::array<std::string_view, ${pet_kind_count}> kPetKinds{${pet_kinds}};
inline constexpr std::array<std::string_view, ${care_kind_count}> kPetCareKinds{${care_kinds}};

struct PetDecoration {
  std::string_view name;
  std::int64_t growth;  // experience needed to wear it
};
inline constexpr std::array<PetDecoration, ${decoration_count}> kPetDecorations{{${decoration_rows}}};
// The daily photo needs this much growth.
inline constexpr std::int64_t kPetPhotoGrowth = ${photo_growth};
")
