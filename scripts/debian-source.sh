# Sourced by the scripts that build from Debian's source packages: debian_source PACKAGE DIR prints
# the unpacked (and Debian-patched) source folder of PACKAGE under DIR, fetching it there first
# from the host's release (the security mirror keeps no source of superseded updates).
debian_source() {
  local package=$1 into=$2 dir release
  dir=$(find "$into" -maxdepth 1 -type d -name "$package-*" | head -n1)
  if [[ -z "$dir" ]]; then
    release=$(. /etc/os-release && echo "$VERSION_CODENAME")
    (cd "$into" && apt-get source -q "$package/$release" >"$into/../$package.source.log" 2>&1) || {
      echo "apt-get source $package failed (see $into/../$package.source.log; make deps adds deb-src)" >&2
      return 1
    }
    dir=$(find "$into" -maxdepth 1 -type d -name "$package-*" | head -n1)
  fi
  echo "$dir"
}
