# What `cmake --install` puts under the prefix, and the Debian package made of it:
#   cmake --preset release && cmake --build --preset release
#   cd build/release && cpack -G DEB          (scripts/check-package.sh does this and checks it)
# The program, hvdb and the two tools go to bin (the tools as hintvault-hexedit and
# hintvault-tetris, so they never clash with other packages' programs), the desktop entry and
# the icon to share, and a generated catalogue to share/hintvault, from where the program
# copies it into the user's data folder on its first start (app/data_folder.h).
if(TARGET hvdb)
  install(TARGETS hvdb RUNTIME DESTINATION bin)
endif()
foreach(tool hexedit tetris)
  if(TARGET ${tool})
    install(PROGRAMS $<TARGET_FILE:${tool}> DESTINATION bin RENAME hintvault-${tool})
  endif()
endforeach()

set(CPACK_PACKAGE_NAME hintvault)
set(CPACK_PACKAGE_VENDOR "HintVault-DataBase")
set(CPACK_PACKAGE_CONTACT "HintVault-DataBase <support@hintvault-database.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Catalogue of game cheats, walkthroughs and hints")
# The first line of the description is the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Four catalogues of titles with bodies, dates, ratings, favourites and attachments, with\n\
title and full-text search, editing, printing, import from earlier editions, a link\n\
manager, a hex editor and a falling-blocks game. All data lives in one password-protected\n\
file kept in the user's data folder.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are the packages of the shared libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
