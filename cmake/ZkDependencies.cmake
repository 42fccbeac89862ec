# Every dependency of the whole program is found here, once. A missing one
# stops configure with the Debian package that provides it.
include(FindPkgConfig)

macro(zk_require found what package)
  if(NOT ${found})
    message(FATAL_ERROR "${what} not found: install the Debian package '${package}' (scripts/setup installs everything)")
  endif()
endmacro()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

find_package(ZLIB)
zk_require(ZLIB_FOUND "zlib" "zlib1g-dev")

find_package(PkgConfig)
zk_require(PKG_CONFIG_FOUND "pkg-config" "pkgconf")

pkg_check_modules(SOXR IMPORTED_TARGET soxr)
zk_require(SOXR_FOUND "libsoxr" "libsoxr-dev")
pkg_check_modules(WEBP IMPORTED_TARGET libwebp)
zk_require(WEBP_FOUND "libwebp" "libwebp-dev")
pkg_check_modules(LIBZIP IMPORTED_TARGET libzip)
zk_require(LIBZIP_FOUND "libzip" "libzip-dev")
pkg_check_modules(ALSA IMPORTED_TARGET alsa)
zk_require(ALSA_FOUND "ALSA" "libasound2-dev")
pkg_check_modules(LIBFTDI1 IMPORTED_TARGET libftdi1)   # optional: real receiver

# Firebird client (embedded engine through the OO API).
find_path(FIREBIRD_INCLUDE_DIR firebird/Interface.h)
find_library(FIREBIRD_LIBRARY fbclient)
if(FIREBIRD_INCLUDE_DIR AND FIREBIRD_LIBRARY)
  set(FIREBIRD_FOUND TRUE)
endif()
zk_require(FIREBIRD_FOUND "Firebird client" "firebird-dev")
if(NOT TARGET Firebird::fbclient)
  add_library(Firebird::fbclient UNKNOWN IMPORTED)
  set_target_properties(Firebird::fbclient PROPERTIES
    IMPORTED_LOCATION "${FIREBIRD_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${FIREBIRD_INCLUDE_DIR}")
endif()
find_program(FIREBIRD_ISQL isql-fb)
find_program(FIREBIRD_GBAK gbak PATHS /usr/lib/firebird/3.0/bin /usr/bin)

find_package(GTest)
zk_require(GTest_FOUND "GoogleTest" "libgtest-dev")
if(ZK_BENCH)
  find_package(benchmark)
  zk_require(benchmark_FOUND "Google Benchmark" "libbenchmark-dev")
endif()

if(NOT ZK_HEADLESS)
  find_package(Qt6 6.4 COMPONENTS Core Gui Widgets PrintSupport Svg Xml Test)
  zk_require(Qt6_FOUND "Qt 6" "qt6-base-dev")
  find_package(QCustomPlotQt6 CONFIG)
  zk_require(QCustomPlotQt6_FOUND "QCustomPlot (Qt 6)" "libqcustomplot-dev")
  set(CMAKE_AUTOMOC ON)
else()
  # The headless build still may use QtCore where it is the natural tool,
  # QtXml for the exchange files and Qt Gui for the map engine, which paints
  # into images without widgets.
  find_package(Qt6 6.4 COMPONENTS Core Gui Xml)
  zk_require(Qt6_FOUND "Qt 6 Core, Gui and Xml" "qt6-base-dev")
endif()
