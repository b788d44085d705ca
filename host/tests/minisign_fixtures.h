/*
 * Holds fixed minisign test material: two public key files and three signature files over
 * kMessage. Each is raw multi-line text that the tests base64-encode before parsing, and that they
 * alter one substring at a time.
 */
#pragma once
// A minisign key pair's public half and signatures of kMessage, made once
// with the minisign tool: prehashed and legacy by key A, prehashed by key B.
namespace ondaro::testing {

// The signatures cover exactly these bytes, trailing newline included, so any change to this
// string makes every signature below fail.
inline constexpr const char* kMessage = "Ondaro 9.9.9 release bytes\n";

inline constexpr const char* kKeyA = R"(untrusted comment: minisign public key D0B7850D25B252C2
RWTCUrIlDYW30Lrszc75INoaTQwS/ODjhKdxlhGBvsy3V7vko2TaX6NI
)";
inline constexpr const char* kKeyB = R"(untrusted comment: minisign public key 762F1AE3DDD955F4
RWT0Vdnd4xovdsG5BqfAI2AQIE4gK7nyn7+KAKjp/TbrZ0E+QlkDoQh2
)";

// The signature line starts with RUT in the prehashed files and RWT in the legacy one, and the
// tests swap these prefixes to build algorithm mismatches.
inline constexpr const char* kPrehashedByA = R"(untrusted comment: signature from minisign secret key
RUTCUrIlDYW30PyJhJw8QxJU6P6oayEEDdmbbCOxiudlv85E560eJ0a6cpMmvDxvDE1wY1rV/2/22Byl/PbmymvD5rcNqGjfiw8=
trusted comment: ondaro 9.9.9
RDVoEnQ3htUyy3r3z8aKMo8dV+sXlHn074VIrlnW2lHT/3BtZ8+6F3HAOsogpSJGPT2+xKL7gINcXlsjYtkAAw==
)";
inline constexpr const char* kLegacyByA = R"(untrusted comment: signature from minisign secret key
RWTCUrIlDYW30Pkt9ryGaEswFYT+U0nxbQAKDTzNW4otMQu02JY5h3v2WKTyGhSrLPduSc59sQFq6giD5Xde8AtpujxHYsZ0zw4=
trusted comment: ondaro 9.9.9 legacy
Rzis6rva0OBkVksKDuuotO+F4Yl51zkLP6kp4gJYeAz6k9dUyD56y6CDLf+E0zNBST4BT+CQTlMsgHJ949gxBw==
)";
// Signed by key B over the same message and trusted comment as kPrehashedByA, so checking it
// against key A can fail only on the key.
inline constexpr const char* kPrehashedByB = R"(untrusted comment: signature from minisign secret key
RUT0Vdnd4xovdi7b9GM+TeoeBHalNEd/1e4M9RO3l71TNEJABuFN2TZJLAw0njSpcLOS0kytfwB/XT3uloStO6QOdamcn07sSAM=
trusted comment: ondaro 9.9.9
zLG5kG5zDHtqnzepxSZU4uwuzjQ6vEvPvXzO/+1CdGhWO3ZSX0uUj5VR73jFrBCQY+KvkZaSNSUFGkM16zzCCA==
)";

}  // namespace ondaro::testing
