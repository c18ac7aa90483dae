// The key document, Ed25519 signing and the challenge signature.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "src/access/access_errors.h"
#include "src/access/device_key.h"
#include "src/access/hex.h"
#include "src/access/login_context.h"

namespace nookling::access {
namespace {

// For well-formed literals only, since the value is taken without checking for an error.
std::vector<std::uint8_t> bytes(std::string_view hex) { return decode_hex(hex).value(); }

// The length check is an EXPECT because an ASSERT cannot be used in a function that returns a
// value. A literal of the wrong length is reported, and the bounded copy leaves the remaining
// bytes zero instead of running past either end.
template <std::size_t N>
std::array<std::uint8_t, N> array_of(std::string_view hex) {
  auto data = bytes(hex);
  std::array<std::uint8_t, N> out{};
  EXPECT_EQ(data.size(), N);
  std::copy_n(data.begin(), std::min(N, data.size()), out.begin());
  return out;
}

// The token beside the key lets the signing tests show that other fields do not get in the way.
nlohmann::json record_with(const DeviceKeyPair& key) {
  return {{"privateKey", encode_hex(encode_device_key(key))}, {"token", "t-1"}};
}

// Built from the seed of the first RFC vector below, so each run signs with the same key.
DeviceKeyPair fixed_key() {
  return key_pair_from_seed(array_of<32>("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60")).value();
}

// Well-formed as a nonce, so a failure with it must come from the key.
const std::string kNonce(64, 'a');

TEST(Hex, EncodesLowercaseAndDecodesEitherCase) {
  const std::vector<std::uint8_t> data = {0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(encode_hex(data), "000fa5ff");
  EXPECT_EQ(encode_hex({}), "");
  EXPECT_EQ(decode_hex("000FA5ff").value(), data);
  EXPECT_TRUE(decode_hex("").value().empty());
}

TEST(Hex, RefusesOddLengthAndForeignCharacters) {
  // "+1", " 0" and "0x00" have an even length, so only the character check can refuse them. A
  // general number parser would accept such signs, blanks and prefixes.
  for (std::string_view text : {"0", "abc", "0g", "+1", " 0", "0x00", "é0"}) {
    auto decoded = decode_hex(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error(), kKeychainError) << text;
  }
  // The index counts pairs, not characters: pair 1 of "a0Ff" is "Ff", while character 1 would
  // start "0F". Pair 2 lies past the end.
  EXPECT_EQ(parse_hex_pair("a0Ff", 1).value(), 0xff);
  EXPECT_FALSE(parse_hex_pair("a0Ff", 2));
  EXPECT_FALSE(parse_hex_pair("zz", 0));
}

// RFC 8032 section 7.1, tests 1 to 3.
struct Rfc8032Vector {
  const char* seed;
  const char* public_key;
  const char* message;
  const char* signature;
};

// Ed25519 signatures are deterministic, so they can be compared exactly. The messages are 0, 1 and
// 2 bytes long, which covers signing empty input.
TEST(Ed25519, MatchesTheRfc8032Vectors) {
  const Rfc8032Vector vectors[] = {
      {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
      {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
       "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
      {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
       "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
       "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
  };
  for (const auto& v : vectors) {
    auto key = key_pair_from_seed(array_of<32>(v.seed));
    ASSERT_TRUE(key);
    EXPECT_EQ(encode_hex(key.value().public_key), v.public_key);
    // Through the stored form, as a device would hold it.
    auto stored = decode_device_key(encode_device_key(key.value()));
    ASSERT_TRUE(stored);
    auto signature = sign_ed25519(stored.value(), bytes(v.message));
    ASSERT_TRUE(signature);
    EXPECT_EQ(encode_hex(signature.value()), v.signature);
    // Verified with the original public key, so the stored form must have kept the pair intact.
    EXPECT_TRUE(verify_ed25519(key.value().public_key, bytes(v.message), signature.value()));
  }
}

TEST(DeviceKey, RoundTripsTheVersion2Document) {
  auto key = generate_device_key();
  ASSERT_TRUE(key);
  const auto document = encode_device_key(key.value());
  // The size is fixed, and the refusal test below changes bytes by position, so a change of layout
  // affects both.
  ASSERT_EQ(document.size(), 83u);
  auto decoded = decode_device_key(document);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded.value().seed, key.value().seed);
  EXPECT_EQ(decoded.value().public_key, key.value().public_key);
}

std::vector<std::uint8_t> openssl_version1_document(const DeviceKeyPair& key) {
  EVP_PKEY* pkey = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.seed.data(), key.seed.size());
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_PrivateKey allocates the output itself, and the caller must release
  // it with OPENSSL_free.
  const int length = i2d_PrivateKey(pkey, &der);
  // A negative result signals failure, and max turns it into an empty document. The bytes are
  // copied before the buffer is freed.
  std::vector<std::uint8_t> out(der, der + std::max(length, 0));
  OPENSSL_free(der);
  EVP_PKEY_free(pkey);
  return out;
}

// The edited cases each change one thing in a document that decodes, so a refusal can only come
// from that change. All cases must give the same keychain error, whatever is wrong with them.
TEST(DeviceKey, RefusesEveryOtherDocument) {
  const DeviceKeyPair key = fixed_key();
  const auto good = encode_device_key(key);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> document;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"version 1 without public key", openssl_version1_document(key)});
  {
    auto doc = good;
    doc[4] = 0x00;  // version 1 number with a public key
    cases.push_back({"version number 0", doc});
  }
  {
    auto doc = good;
    doc[11] = 0x6e;  // X25519
    cases.push_back({"other algorithm", doc});
  }
  {
    auto doc = good;
    // One flipped bit in the stored public key leaves the seed as it was, so this is noticed only
    // if the decoder checks that the two belong together.
    doc.back() ^= 0x01;
    cases.push_back({"public key of another seed", doc});
  }
  {
    auto doc = good;
    // The document before the extra byte is complete, so the decoder must also check that nothing
    // follows it.
    doc.push_back(0x00);
    cases.push_back({"trailing byte", doc});
  }
  {
    auto doc = good;
    doc.pop_back();
    cases.push_back({"truncated", doc});
  }
  // RFC 8410 section 10.3: a version 2 document that also carries attributes.
  cases.push_back({"with attributes",
                   bytes("3072020101300506032b657004220420d4ee72dbf913584ad5b6d8f1f769f8ad3afe7c28cbf1d4fbe097a88f447558"
                         "42a01f301d060a2a864886f70d01090914310f0c0d437572646c652043686169727381210019bf44096984cdfe85"
                         "41bac167dc3b96c85086aa30b6b6cb0c5c38ad703166e1")});
  for (const auto& c : cases) {
    auto decoded = decode_device_key(c.document);
    ASSERT_FALSE(decoded) << c.name;
    EXPECT_EQ(decoded.error(), kKeychainError) << c.name;
  }
}

TEST(DeviceKey, LoadsFromTheRecordInEitherCase) {
  const DeviceKeyPair key = fixed_key();
  std::string hex = encode_hex(encode_device_key(key));
  std::string upper = hex;
  // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& text : {hex, upper}) {
    auto loaded = load_device_key({{"privateKey", text}});
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.value().public_key, key.public_key);
  }
}

// Without a string under "privateKey", or when the record is no object, there is no key. Any
// string there counts as a stored key, so even an empty one is reported as broken. "3051" is valid
// hex but far too short for a document.
TEST(DeviceKey, TellsAMissingKeyFromABrokenOne) {
  struct Case {
    nlohmann::json record;
    std::string_view error;
  };
  const Case cases[] = {
      {nlohmann::json::object(), kNoDeviceKey},
      {{{"token", "x"}}, kNoDeviceKey},
      {{{"privateKey", 12}}, kNoDeviceKey},
      {{{"privateKey", nullptr}}, kNoDeviceKey},
      {nlohmann::json::array({"privateKey"}), kNoDeviceKey},
      {"privateKey", kNoDeviceKey},
      {{{"privateKey", ""}}, kKeychainError},
      {{{"privateKey", "abc"}}, kKeychainError},
      {{{"privateKey", "zz"}}, kKeychainError},
      {{{"privateKey", "3051"}}, kKeychainError},
  };
  for (const auto& c : cases) {
    auto loaded = load_device_key(c.record);
    ASSERT_FALSE(loaded) << c.record;
    EXPECT_EQ(loaded.error(), c.error) << c.record;
  }
}

TEST(SignChallenge, SignsTheContextAndTheNonceTextAndVerifies) {
  const DeviceKeyPair key = fixed_key();
  // Mixed case on purpose, so that the test notices if the nonce is lower-cased before signing.
  const std::string nonce = "0123456789ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef";
  auto signature = sign_challenge(record_with(key), nonce);
  ASSERT_TRUE(signature);
  // A 64-byte signature written as two hex digits per byte.
  ASSERT_EQ(signature.value().size(), 128u);
  EXPECT_EQ(signature.value().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(verify_challenge_signature(key.public_key, nonce, signature.value()));

  // The message is the 18-byte context and the nonce as text, case preserved: 82 bytes.
  const std::string message = std::string(kLoginContext) + nonce;
  ASSERT_EQ(message.size(), 82u);
  auto direct = sign_ed25519(key, {reinterpret_cast<const std::uint8_t*>(message.data()), message.size()});
  EXPECT_EQ(encode_hex(direct.value()), signature.value());
  std::string lowered = nonce;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Both spellings decode to the same bytes, so this fails to verify only because the text itself
  // is signed.
  EXPECT_FALSE(verify_challenge_signature(key.public_key, lowered, signature.value()));
}

// Each bad nonce is tried with a usable key and with none. If the key were looked up first, the
// empty record would give kNoDeviceKey instead of kProofInvalid.
TEST(SignChallenge, ChecksTheNonceBeforeTheKey) {
  const nlohmann::json with_key = record_with(fixed_key());
  // One too short, one too long, two of the right length with a character that is not hex, and an
  // empty one.
  for (const std::string& nonce : {std::string(63, 'a'), std::string(65, 'a'), "+" + std::string(63, 'a'),
                                   std::string(64, 'g'), std::string()}) {
    for (const auto& record : {with_key, nlohmann::json::object()}) {
      auto signature = sign_challenge(record, nonce);
      ASSERT_FALSE(signature) << nonce;
      EXPECT_EQ(signature.error(), kProofInvalid) << nonce;
    }
  }
  // With a valid nonce the check moves on to the key, and its absence is what gets reported.
  auto no_key = sign_challenge(nlohmann::json::object(), kNonce);
  ASSERT_FALSE(no_key);
  EXPECT_EQ(no_key.error(), kNoDeviceKey);
}

}  // namespace
}  // namespace nookling::access
