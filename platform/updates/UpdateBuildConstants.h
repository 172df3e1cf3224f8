// platform/updates: the addresses the build fixes, in one place: the official update host, the
// feed and its key, the environment, and the outside links' built-in fallbacks and hosts.

#pragma once

namespace vanto::build {

// The feed, its key and the environment are set by the build (cmake: VANTO_UPDATE_FEED_URL,
// VANTO_UPDATE_PUBLIC_KEY, VANTO_ENVIRONMENT) and read by buildBundleInfo().

inline constexpr const char *officialUpdateHost = "updates.nimbravanto.app";
inline constexpr const char *officialFeedPath = "/vanto/appcast.xml";

inline constexpr const char *websiteHost = "nimbravanto.app";
inline constexpr const char *donationHost = "ko-fi.com";
inline constexpr const char *websiteUrl = "https://nimbravanto.app/";
inline constexpr const char *contactUrl = "https://nimbravanto.app/contact/";
inline constexpr const char *coffeeUrl = "https://ko-fi.com/nimbravanto";
inline constexpr const char *termsUrl = "https://nimbravanto.app/terms/";
inline constexpr const char *privacyUrl = "https://nimbravanto.app/privacy/";

} // namespace vanto::build
