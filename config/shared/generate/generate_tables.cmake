# Turns the protocol's shared tables (config/shared) into C++ headers, so that the relay and the
# program never keep a copy of their own. A table that is not what it should be (a missing or
# mistyped member, an empty list, an id twice) stops the build with its file and place named.
#   cmake -DPROFILE_WORDS=profile-words.json -DDRAWING=drawing.json -DTEXT_LIMITS=text-limits.json
#         -DOUTPUT_DIR=<include root> -P generate_tables.cmake
# writes <include root>/protocol/{profile_words,drawing_table,text_limits}.h.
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

function(table_integer out text file)
  table_get(value "${text}" "${file}" NUMBER ${ARGN})
  string(REPLACE ";" "." where "${ARGN}")
  if(NOT value MATCHES "^[1-9][0-9]*$")
    table_error("${file}" "'${where}' is ${value}, not a whole number above 0")
  endif()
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
        string(REPLACE ";" "." where "${key};${index};${ARGN}")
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
#include <string_view>

namespace nookling::protocol {

${body}
}  // namespace nookling::protocol
" @ONLY)
endfunction()

foreach(input IN ITEMS PROFILE_WORDS DRAWING TEXT_LIMITS OUTPUT_DIR)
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
