# Pictures made at build time: the three images built into the program, and the images folder
# beside the executable (from the Tango icon theme). Nothing of them is kept in the sources.
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
set(TESSARINE_ICON_THEME_DIR "/usr/share/icons/Tango" CACHE PATH "Icon theme the images folder is made from")
if(NOT EXISTS "${TESSARINE_ICON_THEME_DIR}/32x32/actions/document-new.png")
  message(FATAL_ERROR "The Tango icon theme is missing in ${TESSARINE_ICON_THEME_DIR} (Debian package tango-icon-theme).")
endif()

add_executable(tess_imagegen ${PROJECT_SOURCE_DIR}/tools/imagegen/imagegen.cpp)
target_link_libraries(tess_imagegen PRIVATE Qt6::Gui PkgConfig::QRENCODE tessarine_warnings)
set_target_properties(tess_imagegen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(TESS_EMBEDDED_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/embeddedimages_data.cpp)
add_custom_command(OUTPUT ${TESS_EMBEDDED_CPP}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:tess_imagegen> embedded ${TESS_EMBEDDED_CPP} "${TESSARINE_DOWNLOAD_URL}"
  DEPENDS tess_imagegen
  COMMENT "Drawing the built-in icon, logo and QR code"
  VERBATIM)
target_sources(tessarine_core PRIVATE ${TESS_EMBEDDED_CPP})

set(TESS_IMAGES_DIR ${TESSARINE_PROGRAM_DIR}/images)
set(TESS_IMAGES_STAMP ${CMAKE_CURRENT_BINARY_DIR}/images.stamp)
add_custom_command(OUTPUT ${TESS_IMAGES_STAMP}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:tess_imagegen> images ${TESSARINE_ICON_THEME_DIR} ${TESS_IMAGES_DIR} ${TESS_IMAGES_STAMP}
  DEPENDS tess_imagegen ${TESSARINE_ICON_THEME_DIR}/index.theme
  COMMENT "Making the images folder from the icon theme"
  VERBATIM)
add_custom_target(tessarine_images ALL DEPENDS ${TESS_IMAGES_STAMP})
add_dependencies(tessarine tessarine_images)
install(DIRECTORY ${TESS_IMAGES_DIR} DESTINATION ${TESSARINE_INSTALL_DIR})

# The program icon as a picture file beside the executable, for the desktop entry.
set(TESS_DESKTOP_ICON ${TESSARINE_PROGRAM_DIR}/tessarine.png)
add_custom_command(OUTPUT ${TESS_DESKTOP_ICON}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:tess_imagegen> icon ${TESS_DESKTOP_ICON}
  DEPENDS tess_imagegen
  COMMENT "Drawing the program icon for desktop entries"
  VERBATIM)
add_custom_target(tessarine_desktop_icon ALL DEPENDS ${TESS_DESKTOP_ICON})
add_dependencies(tessarine tessarine_desktop_icon)
install(FILES ${TESS_DESKTOP_ICON} DESTINATION ${TESSARINE_INSTALL_DIR})
