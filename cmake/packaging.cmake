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
    # The stub is a Windows program: the native build installs the one the
    # win32 preset made (FA2_BUILD_TREE_STUB), in share/fa2/ where an
    # installed fa2 finds it.
    install(TARGETS fa2 RUNTIME DESTINATION bin)
    install(CODE "
        if(NOT EXISTS \"${FA2_BUILD_TREE_STUB}\")
            message(FATAL_ERROR \"${FA2_BUILD_TREE_STUB}: no stub to install; build it first: cmake --preset win32 && cmake --build --preset win32\")
        endif()")
    install(FILES ${FA2_BUILD_TREE_STUB} DESTINATION share/fa2 OPTIONAL)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/fa2)
    # The build keeps fa2's debug information (RelWithDebInfo); the package
    # ships it stripped. The stub comes stripped from the win32 build.
    set(CPACK_STRIP_FILES ON)
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION devel)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
