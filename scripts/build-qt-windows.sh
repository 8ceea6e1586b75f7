#!/usr/bin/env bash
# scripts/build-qt-windows.sh WORKDIR
#
# Builds the Qt for Windows that ./run windows and ./run test-windows need:
# Qt 6 for 64-bit Windows, cross-built with Debian's MinGW-w64 compiler from
# Debian's own sources of the Qt this machine has (qt6-base, qt6-serialport),
# so that its version matches the host's moc, rcc and uic it builds with.
# Core, Gui, Widgets, SerialPort and Test, as DLLs; no SQL, network, OpenGL,
# D-Bus or print support. Leaves WORKDIR/qt6-win64 (movable) and
# WORKDIR/qt6-<version>-mingw-w64-x86_64.tar.xz; either can be
# QUINTREL_QT_WINDOWS. About 15 minutes on five cores, 1.5 GB in WORKDIR.
# apt-get source needs a deb-src line for the machine's Debian release;
# without one, put upstream's qtbase-everywhere-src-VERSION.tar.xz and
# qtserialport-everywhere-src-VERSION.tar.xz of that version into WORKDIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(realpath -m "${1:?usage: scripts/build-qt-windows.sh WORKDIR}")
mkdir -p "$work"
cd "$work"

"$here/install-deps.sh" windows qt6-base-dev qt6-serialport-dev dpkg-dev

# The host tools come from qt6-base-dev: the target must be the same version.
# The machine's own architecture: the arm64 Qt may be installed too.
native=$(dpkg --print-architecture)
base_version=$(dpkg-query -W -f='${source:Version}' "qt6-base-dev:$native")
serialport_version=$(dpkg-query -W -f='${source:Version}' "qt6-serialport-dev:$native")
qt_version=${base_version%%[+-]*}

# Prints the folder of a module's source tree, unpacked once: Debian's source
# package, or an upstream tarball of the same version put into WORKDIR.
fetch() {
  local package=$1 version=$2 module=$3 tarball folder
  tarball=$(ls "${package}_${version%-*}".orig.tar.* "$module-everywhere-src-$qt_version".tar.* 2>/dev/null | head -n 1)
  if [ -z "$tarball" ]; then
    apt-get source --download-only "$package=$version" >&2 || {
      echo "apt-get source $package failed: add a deb-src line for your Debian release" \
        "(Types: deb deb-src in /etc/apt/sources.list.d/debian.sources) and run apt-get update," \
        "or put $module-everywhere-src-$qt_version.tar.xz into $work" >&2
      return 1
    }
    tarball=$(ls "${package}_${version%-*}".orig.tar.*)
  fi
  # Upstream's tree as Debian ships it; Debian's patches are for its Linux build.
  folder=$(tar -tf "$tarball" | sed -n '1s|/.*||p')
  [ -d "$folder" ] || tar -xf "$tarball"
  echo "$folder"
}
base_src=$(fetch qt6-base "$base_version" qtbase)
serialport_src=$(fetch qt6-serialport "$serialport_version" qtserialport)

prefix=$work/qt6-win64
mkdir -p "$prefix"
cat > "$prefix/mingw-w64-x86_64.cmake" <<'TOOLCHAIN'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN

host_cmake=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake
# Debian's source leaves out the bundled wintab header, so no tablet events.
cmake -G Ninja -S "$base_src" -B build-base \
  "-DCMAKE_TOOLCHAIN_FILE=$prefix/mingw-w64-x86_64.cmake" \
  -DQT_HOST_PATH=/usr "-DQT_HOST_PATH_CMAKE_DIR=$host_cmake" "-DQt6HostInfo_DIR=$host_cmake/Qt6HostInfo" \
  "-DCMAKE_INSTALL_PREFIX=$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF \
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DINPUT_opengl=no \
  -DFEATURE_system_zlib=OFF -DFEATURE_tabletevent=OFF
cmake --build build-base
cmake --install build-base

mkdir -p build-serialport
(cd build-serialport && "$prefix/bin/qt-configure-module" "$work/$serialport_src")
cmake --build build-serialport
cmake --install build-serialport

# Movable: Qt's toolchain file loads the MinGW one from beside itself, not
# from where it was built.
sed -i 's|set(__qt_initially_configured_toolchain_file ".*")|set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/../../../mingw-w64-x86_64.cmake")|' \
  "$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
tar -cJf "qt$qt_version-mingw-w64-x86_64.tar.xz" qt6-win64
echo "Qt for Windows: $prefix and $work/qt$qt_version-mingw-w64-x86_64.tar.xz"
