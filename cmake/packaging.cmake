# Packages made by `cpack` in a build folder: a .deb on Linux, a .zip for Windows (the
# MinGW-w64 cross-build, cmake/mingw-w64-x86_64.toolchain). Both hold what `cmake --install`
# installs: the programs, the README, the guide, the players' rulebook, the example campaign and
# the new-campaign templates.
set(CPACK_PACKAGE_NAME turn)
set(CPACK_PACKAGE_VENDOR "turn developers")
set(CPACK_PACKAGE_CONTACT "turn developers <turn@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monthly turn processor of a play-by-mail role-playing game")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "turn resolves one game month of a play-by-mail campaign of regiments, clubs, salons and "
    "duelling grounds: it checks every order, plays the four weeks with dice seeded from the "
    "characters' wealth, and writes the results sheets, the gossip sheet, the duel log, the "
    "summary list and next month's character files.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_LIST_DIR}/../README.md)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  # One folder turn-<version>-win64 holding turn.exe, the documents and the example campaign.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The C and C++ runtimes the program links against, found by dpkg-shlibdeps where it is
  # installed (dpkg-dev); otherwise the runtimes every Debian system has.
  find_program(TURN_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(TURN_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
    # turn-mail's libraries (cmake/mail.cmake), when it is built.
    if(TURN_MAIL_DEBIAN_DEPENDS)
      string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${TURN_MAIL_DEBIAN_DEPENDS}")
    endif()
  endif()
endif()

include(CPack)
