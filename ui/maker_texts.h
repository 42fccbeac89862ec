#pragma once
// The maker's web site: the strip's logo and the about box open it. One
// constant so that both name the same address.
namespace zk::ui {

inline constexpr const char* kMakerWeb = "https://www.example.org/";

}  // namespace zk::ui
