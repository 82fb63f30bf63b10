find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Multimedia MultimediaWidgets
             WebEngineCore WebEngineWidgets Quick Test)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
# Both already come with Qt GUI; the view kit calls them directly at start-up.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
# JPEGs from outside are decoded through libjpeg directly, under a cap on its working memory.
find_package(JPEG REQUIRED)
find_package(SQLiteCpp REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
if(YOQUEL_BUILD_TESTS)
  find_package(GTest REQUIRED)
  # QR pictures of the scanner's tests.
  pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
endif()
