# Included from the top level (not a subdirectory, so no build files land in the content folder).
# The packaged release manifest "release.json" at the content root: the installed build is what the
# update service compares with the release server. Build 0 (the default) is a developer build that
# never checks for updates.
set(QRV_BUILD_NUMBER 0 CACHE STRING "Release build number, 0 to 2147483647 (0: never checks for updates)")
set(QRV_RELEASE_VERSION "" CACHE STRING "Version text of the release; empty: the project version and the build number")
set(QRV_ANDROID_CLIENT_REVISION 0 CACHE STRING "Android installer revision the content needs (0: none)")
set(QRV_RELEASE_HOST "releases.quorvel.example" CACHE STRING "Host of the release server (reached over https)")
# The default never resolves, so a build without a public relay goes to the local network at once.
set(QRV_PUBLIC_RELAY_HOST "relay.quorvel.invalid" CACHE STRING "Host of the public relay (reached over wss)")

foreach(qrv_var QRV_BUILD_NUMBER QRV_ANDROID_CLIENT_REVISION)
  string(LENGTH "${${qrv_var}}" qrv_digits)
  if(NOT "${${qrv_var}}" MATCHES "^(0|[1-9][0-9]*)$" OR qrv_digits GREATER 10 OR "${${qrv_var}}" GREATER 2147483647)
    message(FATAL_ERROR "${qrv_var} must be a whole number from 0 to 2147483647, not \"${${qrv_var}}\"")
  endif()
endforeach()
foreach(qrv_var QRV_RELEASE_HOST QRV_PUBLIC_RELAY_HOST)
  if(NOT "${${qrv_var}}" MATCHES "^[A-Za-z0-9.-]+(:[0-9]+)?$")
    message(FATAL_ERROR "${qrv_var} must be a host name, optionally with a port")
  endif()
endforeach()

if(QRV_RELEASE_VERSION STREQUAL "")
  set(QRV_RELEASE_VERSION_TEXT "${PROJECT_VERSION}.${QRV_BUILD_NUMBER}")
else()
  set(QRV_RELEASE_VERSION_TEXT "${QRV_RELEASE_VERSION}")
endif()
string(LENGTH "${QRV_RELEASE_VERSION_TEXT}" qrv_version_length)
if(qrv_version_length EQUAL 0 OR qrv_version_length GREATER 24 OR QRV_RELEASE_VERSION_TEXT MATCHES "[\"\\\\\n\r\t]")
  message(FATAL_ERROR "The release version must be 1 to 24 printable characters without quotes or backslashes")
endif()

if(QRV_ANDROID_CLIENT_REVISION GREATER 0)
  set(QRV_RELEASE_REVISION_ENTRY ",\n  \"android_client_revision\": ${QRV_ANDROID_CLIENT_REVISION}")
else()
  set(QRV_RELEASE_REVISION_ENTRY "")
endif()
configure_file("${CMAKE_SOURCE_DIR}/content/release.json.in" "${CMAKE_BINARY_DIR}/content/release.json" @ONLY
  NEWLINE_STYLE UNIX)

if(TARGET game_shell)
  set_property(SOURCE "${CMAKE_SOURCE_DIR}/game/shell/release_info.cpp" TARGET_DIRECTORY game_shell
    APPEND PROPERTY COMPILE_DEFINITIONS "QRV_RELEASE_HOST=\"${QRV_RELEASE_HOST}\"")
  set_property(SOURCE "${CMAKE_SOURCE_DIR}/game/shell/coop.cpp" TARGET_DIRECTORY game_shell
    APPEND PROPERTY COMPILE_DEFINITIONS "QRV_PUBLIC_RELAY_HOST=\"${QRV_PUBLIC_RELAY_HOST}\"")
endif()
