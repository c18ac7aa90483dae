#pragma once
// Unpredictable identifiers from the system's cryptographic generator: challenge nonces,
// record and trace ids, login tokens and pairing codes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nookling::relay {

std::vector<unsigned char> random_bytes(std::size_t count);
std::string random_hex(std::size_t bytes);      // 2 lowercase digits per byte
std::string random_uuid();                      // version 4, lowercase
std::string random_digits(std::size_t count);  // decimal digits, uniformly drawn

std::string sha256_hex(std::string_view text);

}  // namespace nookling::relay
