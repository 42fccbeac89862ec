#pragma once
// The maker's texts: the caption's company, the about box's contacts and the
// web site its links open. Neutral placeholders kept in one place.
namespace zk::app {

inline constexpr const char* kCompanyName = "Example Measurement Systems";
inline constexpr const char* kMakerEmail = "support@example.org";
inline constexpr const char* kMakerWeb = "https://www.example.org/";
inline constexpr const char* kMakerPhone = "Tel: +00 000 000 000";
inline constexpr const char* kMakerAddress = "Example Street 1, 00000 Example Town";

// The name of the single-instance lock and socket.
inline constexpr const char* kInstanceName = "ZK2300VELMOR_ONEINSTANCE";

}  // namespace zk::app
