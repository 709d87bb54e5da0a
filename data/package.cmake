# The Debian packages (`cpack -G DEB` in a build tree; scripts/package builds them from
# scratch): quorvane, the desktop program, and quorvane-cli, the command-line program, apart, so
# that a machine without a desktop takes the CLI without wxWidgets, GTK and the web engine.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "Quorvane developers")
set(CPACK_PACKAGE_CONTACT "Quorvane developers <maintainers@quorvane.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(QUORVANE_BUILD_GUI)
  list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quorvane.example")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, with the versions they need, from the binaries themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME quorvane-cli)
set(CPACK_COMPONENT_CLI_DESCRIPTION
  "share-link resolver and resumable downloader, command line
quorvane-cli sends a cloud-storage share link to a web resolving service and
prints the shared file's name, size, MD5 and download address, or downloads
the file in byte ranges appended to the local file, so that an interrupted
download continues where it stopped. It follows curl's conventions: results
on stdout, the rest on stderr, exit codes by cause, proxies from the
environment, JSON on request.")

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME quorvane)
# Beside the libraries: the fonts the window's texts are laid out for (Latin, the narrow Latin
# of one small label, Chinese).
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS
  "fonts-dejavu-core, fonts-urw-base35, fonts-droid-fallback | fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION
  "share-link resolver and resumable downloader, desktop program
Quorvane is a small window for people who share files through a cloud-storage
service. Copy a share link anywhere on the desktop and the window picks it up
from the clipboard; one click sends it to a web resolving service and shows
the shared file's name, size, MD5 and download address. From there the
address can be copied, or the file downloaded in byte ranges appended to the
local file, so that an interrupted download continues where it stopped.")

include(CPack)
