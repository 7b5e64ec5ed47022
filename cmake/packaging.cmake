# Installing fa2 with the stub it builds UPDATE.EXE from, and the packages
# that carry both: a Debian package from the native build, a zip from the
# Windows build. scripts/package.sh makes both.
set(CPACK_PACKAGE_NAME fa2)
set(CPACK_PACKAGE_VENDOR "fa2update")
set(CPACK_PACKAGE_CONTACT "fa2update maintainers <maintainers@fa2update.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Makes, checks and reads FA2 update packages and the UPDATE.EXE that carries them")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_SOURCE_DIR}/build/packages)

if(WIN32)
    # fa2.exe, the stub beside it (where fa2 build looks first), the README.
    install(TARGETS fa2 update_stub RUNTIME DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_PROCESSOR}-windows)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
    # Every folder the install makes, and so every folder of the .deb, is
    # 0755 whatever the umask.
    set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
        OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    # The Debian revision of this version; cmake/debian/changelog's latest
    # entry must be for exactly this version.
    set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
    set(debian ${PROJECT_SOURCE_DIR}/cmake/debian)
    set(deb_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
    file(STRINGS ${debian}/changelog latest LIMIT_COUNT 1)
    string(REGEX MATCH "^fa2 \\(([^)]*)\\) " latest "${latest}")
    if(NOT CMAKE_MATCH_1 STREQUAL deb_version)
        message(FATAL_ERROR "${debian}/changelog: the latest entry is for \"${CMAKE_MATCH_1}\", "
                            "not ${deb_version}: add an entry for it")
    endif()

    # The manual page fa2(1), set from docs/fa2.1.md by pandoc, and the
    # Debian changelog, compressed as Debian wants them: gzip -9n, with no
    # name and no time in the header, so that every build gives the same bytes.
    set(doc_dir ${PROJECT_BINARY_DIR}/docs)
    file(MAKE_DIRECTORY ${doc_dir})
    find_program(FA2_PANDOC pandoc)
    if(FA2_PANDOC)
        add_custom_command(OUTPUT ${doc_dir}/fa2.1.gz
            COMMAND ${FA2_PANDOC} --standalone --from markdown-smart --to man
                    --metadata "footer=fa2 ${PROJECT_VERSION}" --output fa2.1
                    ${PROJECT_SOURCE_DIR}/docs/fa2.1.md
            COMMAND gzip -9nf fa2.1
            DEPENDS ${PROJECT_SOURCE_DIR}/docs/fa2.1.md
            WORKING_DIRECTORY ${doc_dir}
            COMMENT "Making the manual page fa2(1)"
            VERBATIM)
        add_custom_target(fa2_man_page ALL DEPENDS ${doc_dir}/fa2.1.gz)
    else()
        message(STATUS "pandoc not found: the manual page fa2(1) is not made and cmake --install "
                       "stops (scripts/install-deps.sh installs pandoc)")
    endif()
    add_custom_command(OUTPUT ${doc_dir}/changelog.Debian.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${debian}/changelog changelog.Debian
        COMMAND gzip -9nf changelog.Debian
        DEPENDS ${debian}/changelog
        WORKING_DIRECTORY ${doc_dir}
        VERBATIM)
    add_custom_target(fa2_debian_changelog ALL DEPENDS ${doc_dir}/changelog.Debian.gz)

    # The stub is a Windows program: the native build installs the one the
    # win32 preset made (FA2_BUILD_TREE_STUB), in share/fa2/ where an
    # installed fa2 finds it.
    install(TARGETS fa2 RUNTIME DESTINATION bin)
    install(CODE "
        if(NOT EXISTS \"${FA2_BUILD_TREE_STUB}\")
            message(FATAL_ERROR \"${FA2_BUILD_TREE_STUB}: no stub to install; build it first: cmake --preset win32 && cmake --build --preset win32\")
        endif()
        if(NOT EXISTS \"${doc_dir}/fa2.1.gz\")
            message(FATAL_ERROR \"${doc_dir}/fa2.1.gz: no manual page to install; it needs pandoc (scripts/install-deps.sh installs it), then cmake --preset native && cmake --build --preset native\")
        endif()")
    install(FILES ${FA2_BUILD_TREE_STUB} DESTINATION share/fa2 OPTIONAL)
    install(FILES ${doc_dir}/fa2.1.gz DESTINATION share/man/man1 OPTIONAL)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/authoring.md
                  ${PROJECT_SOURCE_DIR}/docs/format.md ${PROJECT_SOURCE_DIR}/docs/json.md
                  ${debian}/copyright ${doc_dir}/changelog.Debian.gz
            DESTINATION share/doc/fa2)
    # What lintian reports of the package and is meant so, each with its reason.
    install(FILES ${debian}/lintian-overrides DESTINATION share/lintian/overrides RENAME fa2)
    # The build keeps fa2's debug information (RelWithDebInfo); the package
    # ships it stripped. The stub comes stripped from the win32 build.
    set(CPACK_STRIP_FILES ON)
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION devel)
    # The lines under the summary in the package's Description.
    string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
        "fa2 is the package author's tool for UPDATE.EXE, a 32-bit Windows program"
        "that updates an installed Japanese game from the FA2 package it carries."
        "It makes an update from two versions of a game, checks it with the"
        "updater's own code, builds UPDATE.EXE from it with no compiler, from the"
        "stub UPDATE-STUB.EXE that this package carries, and creates, lists,"
        "extracts and tests FA2 packages, with JSON output for CI.")
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # The control files 0644 and 0755 as dpkg-deb makes them.
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
