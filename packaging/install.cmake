# Quillstone as a desktop program: the executable, its menu entry, its icon in the hicolor theme,
# AppStream metadata and a manual page. `cpack -G DEB` in the build folder turns the same install
# rules into a Debian package.
include(GNUInstallDirs)

set(QUILLSTONE_MAINTAINER "Quillstone maintainers <maintainers@users.noreply.c-seed-9e66879d.example>"
    CACHE STRING "Maintainer named in the Debian package")

set(quillstone_packaging ${CMAKE_CURRENT_LIST_DIR})
set(quillstone_packaging_out ${CMAKE_BINARY_DIR}/packaging)
# Debian looks for a package's documents under the package's name; GNUInstallDirs would use
# the project's capitalised one.
set(quillstone_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/quillstone)
# Rather than mkdir's 0777, which a umask of 002 would leave group-writable. A stricter umask
# still narrows it: the package gets its modes from directorymodes.cmake.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Qt's project set-up asks for a relocatable $ORIGIN search path; the program links only Debian's
# shared libraries, and Debian's policy forbids a search path of its own.
set_target_properties(quillstone PROPERTIES INSTALL_RPATH "")
# With the RELRO that Debian's toolchain already gives, a read-only global offset table.
target_link_options(quillstone PRIVATE LINKER:-z,now)
install(TARGETS quillstone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program names itself to the desktop by its id, so its entry, icon and metainfo do too.
install(FILES ${quillstone_packaging}/${QUILLSTONE_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/src/app/icons/mainicon.png
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/32x32/apps RENAME ${QUILLSTONE_APP_ID}.png)
install(FILES ${CMAKE_SOURCE_DIR}/src/app/icons/mainicon.svg
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps RENAME ${QUILLSTONE_APP_ID}.svg)
install(FILES ${quillstone_packaging}/${QUILLSTONE_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

# Debian wants the manual page and the changelog compressed; -n leaves the name and time out of
# the gzip header, so two builds of the same sources give the same package.
file(MAKE_DIRECTORY ${quillstone_packaging_out})
set(quillstone_compressed)
foreach(doc quillstone.1 changelog)
    add_custom_command(OUTPUT ${quillstone_packaging_out}/${doc}.gz
        COMMAND gzip -9nc ${quillstone_packaging}/${doc} > ${quillstone_packaging_out}/${doc}.gz
        DEPENDS ${quillstone_packaging}/${doc}
        VERBATIM)
    list(APPEND quillstone_compressed ${quillstone_packaging_out}/${doc}.gz)
endforeach()
add_custom_target(quillstone_compressed_docs ALL DEPENDS ${quillstone_compressed})
# Everything the install rules take from the build, and nothing more: make package builds this,
# and an install or cpack builds nothing of its own, where it would build every test first.
add_custom_target(quillstone_package_files)
add_dependencies(quillstone_package_files quillstone quillstone_compressed_docs)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(FILES ${quillstone_packaging_out}/quillstone.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${quillstone_packaging}/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME quillstone)
install(FILES ${quillstone_packaging_out}/changelog.gz ${quillstone_packaging}/copyright
    DESTINATION ${quillstone_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillstone)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "Tevu zelm's Quillstone shows and edits one text document, the effects
file (effects.fxp), in a large red-on-black text pane. Every kind of line
break in the file becomes CR LF; everything else comes back byte for byte.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${quillstone_packaging}/directorymodes.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLSTONE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's fonts come from fontconfig's Liberation aliases; Qt only recommends its platform
# plugins, and without them the window cannot open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, qt6-qpa-plugins")
# Qt's Wayland platform plugin: without it the program still runs on X11 or Xwayland. Qt's
# translations: without them its dialogs and the text pane's menu speak English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
include(CPack)

add_test(NAME packaging_validate
    COMMAND bash ${quillstone_packaging}/validate.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${QUILLSTONE_APP_ID})
set_tests_properties(packaging_validate PROPERTIES TIMEOUT 300)
