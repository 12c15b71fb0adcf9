# The web page: quorvel.js and quorvel.wasm from Emscripten, the content folder as the preloaded
# quorvel.data, and the page's own index.html around them, all in build/web/page/. The content is
# the desktop build's forge output (QRV_WEB_CONTENT_SOURCE) with this build's release.json.
set(QRV_WEB_CONTENT_SOURCE "" CACHE PATH "The desktop build's content folder (forged pictures and fonts)")
if(NOT EXISTS "${QRV_WEB_CONTENT_SOURCE}/.forge_stamp")
  message(FATAL_ERROR "QRV_WEB_CONTENT_SOURCE must name a forged content folder (build/release/content)")
endif()
target_sources(quorvel PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/quorvel/web/page_probe.cpp")
set(QRV_PAGE_DIR "${CMAKE_BINARY_DIR}/page")
set(QRV_PAGE_CONTENT "${CMAKE_BINARY_DIR}/page_content")
set(QRV_PAGE_CONTENT_STAMP "${CMAKE_BINARY_DIR}/page_content.stamp")
add_custom_command(OUTPUT "${QRV_PAGE_CONTENT_STAMP}"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${QRV_PAGE_CONTENT}"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${QRV_WEB_CONTENT_SOURCE}" "${QRV_PAGE_CONTENT}"
  COMMAND ${CMAKE_COMMAND} -E rm -f "${QRV_PAGE_CONTENT}/.forge_stamp"
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_BINARY_DIR}/content/release.json" "${QRV_PAGE_CONTENT}/release.json"
  COMMAND ${CMAKE_COMMAND} -E touch "${QRV_PAGE_CONTENT_STAMP}"
  DEPENDS "${QRV_WEB_CONTENT_SOURCE}/.forge_stamp" "${CMAKE_BINARY_DIR}/content/release.json"
  COMMENT "Gathering the web page's content"
  VERBATIM)
add_custom_target(web_content DEPENDS "${QRV_PAGE_CONTENT_STAMP}")
add_dependencies(quorvel web_content)
set_property(TARGET quorvel APPEND PROPERTY LINK_DEPENDS "${QRV_PAGE_CONTENT_STAMP}")

set_target_properties(quorvel PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${QRV_PAGE_DIR}" SUFFIX ".js")
target_link_options(quorvel PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=4194304
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','ENV','IDBFS']"
  -lidbfs.js
  "SHELL:--preload-file ${QRV_PAGE_CONTENT}@/content")

add_custom_command(TARGET quorvel POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_CURRENT_SOURCE_DIR}/quorvel/web/index.html" "${QRV_PAGE_DIR}/index.html"
  VERBATIM)

# The page played in headless Chromium (tests/web/page_test.js); the lobby case also runs the desktop
# build's relay and a desktop game (its e2e test program) beside it.
get_filename_component(QRV_DESKTOP_BUILD "${QRV_WEB_CONTENT_SOURCE}" DIRECTORY)
foreach(web_case menu toggle settings lobby)
  add_test(NAME web_page_${web_case} COMMAND node "${CMAKE_SOURCE_DIR}/tests/web/page_test.js" ${web_case})
  set_tests_properties(web_page_${web_case} PROPERTIES TIMEOUT 240
    ENVIRONMENT "QRV_WEB_PAGE=${QRV_PAGE_DIR};QRV_DESKTOP_BUILD=${QRV_DESKTOP_BUILD}")
endforeach()
