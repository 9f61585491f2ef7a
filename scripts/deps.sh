# Sourced by scripts/play and scripts/test: make sure the Debian packages are there.
# As root it installs what is missing; otherwise it prints the exact line to run and stops.

VELKOR_BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libglm-dev libbullet-dev librecast-dev nlohmann-json3-dev libsqlite3-dev
  libsdl2-dev libepoxy-dev libgl-dev libimgui-dev libtweeny-dev libstb-dev libtinygltf-dev
  libopenal-dev libspdlog-dev libcli11-dev fonts-dejavu-core
)
# Mesa's software OpenGL (llvmpipe) through EGL lets the screenshot test render with no display;
# clang 14 with its runtime builds the fuzz targets.
VELKOR_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev libgl1-mesa-dri libegl1 libegl-mesa0 clang-14 libclang-rt-14-dev)

velkor_missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || printf '%s\n' "$p"
  done
}

velkor_ensure_packages() {
  local missing
  mapfile -t missing < <(velkor_missing_packages "$@")
  [ "${#missing[@]}" -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Velkor needs these Debian packages. Install them, then run this command again:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}
