# qvlk-setup.exe, the dialog for Windows, and what it needs beside it in the
# zip, so that nothing else has to be installed. Included by the root
# CMakeLists.txt in a cross build with the front end, against the Qt that
# scripts/windows-qt builds from Debian's source:
#   -DCMAKE_TOOLCHAIN_FILE=<qt>/lib/cmake/Qt6/qt.toolchain.cmake
#   -DQT_CHAINLOAD_TOOLCHAIN_FILE=cmake/mingw-w64.cmake

# A GUI program: no console window opens with it.
set_target_properties(qvlk-setup PROPERTIES WIN32_EXECUTABLE ON)

# Qt is linked as DLLs (its LGPL lets users replace them), with the platform
# plugin and the native style beside them, where Qt looks first. Qt's DLLs use
# the compiler's shared runtime, so the program does as well and the three
# runtime DLLs go with them. All are copied without their symbols, which
# would more than double the zip.
function(qvlk_imported_dll target out)
  get_target_property(configs ${target} IMPORTED_CONFIGURATIONS)
  list(GET configs 0 config)
  get_target_property(file ${target} IMPORTED_LOCATION_${config})
  set(${out} ${file} PARENT_SCOPE)
endfunction()
set(QVLK_WINDOWS_DLLS)
foreach(target Qt6::Core Qt6::Gui Qt6::Widgets)
  qvlk_imported_dll(${target} found)
  list(APPEND QVLK_WINDOWS_DLLS ${found})
endforeach()
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(found "${found}" REALPATH)
  if(NOT EXISTS "${found}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${dll}")
  endif()
  list(APPEND QVLK_WINDOWS_DLLS ${found})
endforeach()
qvlk_imported_dll(Qt6::QWindowsIntegrationPlugin found)
list(APPEND QVLK_WINDOWS_DLLS platforms:${found})
qvlk_imported_dll(Qt6::QWindowsVistaStylePlugin found)
list(APPEND QVLK_WINDOWS_DLLS styles:${found})

set(stripped_dlls)
foreach(item ${QVLK_WINDOWS_DLLS})
  set(folder .)
  if(item MATCHES "^([a-z]+):(.*)$")
    set(folder ${CMAKE_MATCH_1})
    set(item ${CMAKE_MATCH_2})
  endif()
  get_filename_component(name ${item} NAME)
  set(out ${PROJECT_BINARY_DIR}/stripped/${folder}/${name})
  list(APPEND stripped_dlls ${out})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/stripped/${folder}
    COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${out} ${item}
    DEPENDS ${item} VERBATIM)
  install(FILES ${out} DESTINATION ${folder} COMPONENT qvlk-setup)
endforeach()
add_custom_target(qvlk_windows_dlls ALL DEPENDS ${stripped_dlls})
add_dependencies(qvlk-setup qvlk_windows_dlls)
# The Song texts need a Chinese font; a Windows without Chinese support has
# no SimSun, and the program then loads this one (fonts_qt.cpp).
set(QVLK_SONG_FONT /usr/share/fonts/truetype/arphic/uming.ttc CACHE FILEPATH
    "The Chinese font shipped for systems without SimSun (fonts-arphic-uming)")
install(FILES ${QVLK_SONG_FONT} DESTINATION fonts RENAME uming.ttc COMPONENT qvlk-setup)

# The licences: Qt's with its exact Debian source version and the notices of
# the libraries built into it (collected by scripts/windows-qt), the font's,
# and those of the compiler's runtime.
set(qt_notices ${QT6_INSTALL_PREFIX}/share/licenses)
if(NOT EXISTS ${qt_notices}/debian-source-version)
  message(FATAL_ERROR "${QT6_INSTALL_PREFIX} has no licence texts: build it with scripts/windows-qt")
endif()
file(READ ${qt_notices}/debian-source-version QVLK_QT_DEBIAN_VERSION)
string(STRIP "${QVLK_QT_DEBIAN_VERSION}" QVLK_QT_DEBIAN_VERSION)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows-licenses.txt.in
               ${PROJECT_BINARY_DIR}/packaging/licenses.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/packaging/licenses.txt DESTINATION licenses RENAME README.txt
        COMPONENT qvlk-setup)
install(FILES ${qt_notices}/LGPL-3.0-only.txt ${qt_notices}/GPL-3.0-only.txt DESTINATION licenses/qt
        COMPONENT qvlk-setup)
install(FILES ${qt_notices}/debian-copyright.txt DESTINATION licenses/qt COMPONENT qvlk-setup)
install(DIRECTORY ${qt_notices}/3rdparty/ DESTINATION licenses/qt/3rdparty COMPONENT qvlk-setup)
install(FILES /usr/share/doc/fonts-arphic-uming/copyright DESTINATION licenses/font RENAME copyright.txt
        COMPONENT qvlk-setup)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
set(font_licenses /usr/share/doc/fonts-arphic-uming/license)
foreach(text english/ARPHICPL.TXT zh_CN.utf-8/ARPHICPL.txt)
  get_filename_component(language ${text} DIRECTORY)
  execute_process(COMMAND gzip -dc ${font_licenses}/${text}.gz
                  OUTPUT_FILE ${PROJECT_BINARY_DIR}/packaging/ARPHICPL-${language}.txt RESULT_VARIABLE unpacked)
  if(NOT unpacked EQUAL 0)
    message(FATAL_ERROR "cannot read the font's licence ${font_licenses}/${text}.gz")
  endif()
  install(FILES ${PROJECT_BINARY_DIR}/packaging/ARPHICPL-${language}.txt DESTINATION licenses/font
          COMPONENT qvlk-setup)
endforeach()
install(FILES /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright DESTINATION licenses/runtime
        RENAME gcc-runtime-copyright.txt COMPONENT qvlk-setup)
install(FILES /usr/share/doc/mingw-w64-x86-64-dev/copyright DESTINATION licenses/runtime
        RENAME mingw-w64-copyright.txt COMPONENT qvlk-setup)
