#!/usr/bin/env bash
# Brings every build and test dependency onto a Debian 12 machine.
# Idempotent: a second run only checks. Works as root (CI) or through sudo.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps="$here/.deps"
pyarrow_version=26.0.1
pyodbc_version=5.5.0
pyspark_version=4.3.0

fail() { echo "install-deps: $*" >&2; exit 1; }

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi

debian_packages=(
  cmake g++ pkg-config ninja-build ccache make mold lld
  libthrift-dev thrift-compiler libicu-dev
  libboost-dev libboost-regex-dev libboost-filesystem-dev libboost-system-dev libboost-date-time-dev
  libexpat1-dev liblz4-dev rapidjson-dev libjwt-dev libfast-float-dev libssl-dev libcurl4-openssl-dev
  libsasl2-dev libsasl2-modules libsasl2-modules-gssapi-mit libkrb5-dev
  krb5-kdc krb5-admin-server krb5-user
  openjdk-17-jre-headless iproute2 util-linux
  nghttp2-server
  libsqlite3-dev
  unixodbc unixodbc-dev odbcinst
  libgtest-dev libgmock-dev libbenchmark-dev python3-pyodbc python3-venv
  flex bison locales
  maven
)

missing=()
for p in "${debian_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${#missing[@]} Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Another package run (a second setup, the system's own upgrades) holds dpkg's lock for a
  # while: wait for it rather than report every package as missing.
  apt_wait=(-o DPkg::Lock::Timeout=600)
  $sudo apt-get "${apt_wait[@]}" update -q || fail "apt-get update failed (is the Debian mirror reachable?)"
  if ! $sudo apt-get "${apt_wait[@]}" install -y -q --no-install-recommends "${missing[@]}"; then
    # Say which package is the culprit rather than leaving a wall of apt output.
    for p in "${missing[@]}"; do
      $sudo apt-get "${apt_wait[@]}" install -y -q --no-install-recommends "$p" >/dev/null 2>&1 \
        || echo "install-deps: could not install Debian package '$p'" >&2
    done
    fail "some Debian packages could not be installed"
  fi
else
  echo "install-deps: Debian packages present"
fi

# Wheels come pinned and only as manylinux_2_28 wheels, whose libstdc++ string ABI matches
# Debian's, into a project-local environment.
venv="$deps/venv"
py="$venv/bin/python"
install_wheel() {  # <package> <version>
  local name=$1 version=$2 wheels="$deps/wheels-$1" pyver wheel
  echo "install-deps: installing $name $version into $venv"
  rm -rf "$wheels"; mkdir -p "$wheels"
  pyver=$("$py" -c 'import sys; print(f"{sys.version_info[0]}{sys.version_info[1]}")')
  "$py" -m pip download -q --no-deps --only-binary=:all: \
      --platform manylinux_2_28_x86_64 --implementation cp --python-version "$pyver" --abi "cp$pyver" \
      -d "$wheels" "$name==$version" \
    || fail "no manylinux_2_28 wheel of $name $version could be downloaded"
  wheel=$(ls "$wheels"/"$name"-*manylinux_2_28_x86_64*.whl 2>/dev/null | head -n1)
  [ -n "$wheel" ] || fail "downloaded $name wheel is not a manylinux_2_28 wheel: $(ls "$wheels")"
  "$py" -m pip install -q --no-deps "$wheel" || fail "pip could not install $wheel"
}

# Arrow C++ comes from the pyarrow wheel.
have=""
if [ -x "$py" ]; then
  have=$("$py" -c 'import pyarrow; print(pyarrow.__version__)' 2>/dev/null || true)
fi
if [ "$have" != "$pyarrow_version" ]; then
  /usr/bin/python3 -m venv "$venv" || fail "cannot create a virtual environment (python3-venv missing?)"
  install_wheel pyarrow "$pyarrow_version"
fi
"$py" -c 'import pyarrow; pyarrow.create_library_symlinks()' || fail "pyarrow.create_library_symlinks() failed"

# The current pyodbc for the end-to-end tests, next to Debian's older python3-pyodbc (the
# wheel links the system libodbc.so.2). Installed here, never at test time.
have=$("$py" -c 'import pyodbc; print(pyodbc.version)' 2>/dev/null || true)
if [ "$have" != "$pyodbc_version" ]; then
  install_wheel pyodbc "$pyodbc_version"
fi

# The Spark Thrift server the service-client tests run against (a source distribution whose
# jars carry the server; it runs on the Java above). Installed here, never at test time.
have=$("$py" -c 'import importlib.metadata as m; print(m.version("pyspark"))' 2>/dev/null || true)
if [ "$have" != "$pyspark_version" ]; then
  echo "install-deps: installing pyspark $pyspark_version into $venv"
  "$py" -m pip install -q --no-deps "pyspark==$pyspark_version" || fail "pip could not install pyspark $pyspark_version"
fi

# The HDFS cluster of the temporary-table tests: Hadoop's test cluster and its mock library,
# fetched by Maven into .deps/minidfs (its own local repository), run on the Java above. A
# second run only checks.
install_minidfs() {
  local dir="$deps/minidfs" pom="$here/tests/fixtures/minidfs/pom.xml"
  if ls "$dir"/lib/hadoop-hdfs-3.3.6-tests.jar "$dir"/lib/mockito-core-*.jar >/dev/null 2>&1; then
    echo "install-deps: HDFS test cluster present"
    return
  fi
  command -v mvn >/dev/null 2>&1 || fail "maven is missing"
  echo "install-deps: fetching the HDFS test cluster into $dir"
  rm -rf "$dir/lib"
  mvn -q -B -f "$pom" -Dmaven.repo.local="$dir/m2" dependency:copy-dependencies \
      -DoutputDirectory="$dir/lib" -DincludeScope=runtime \
    || fail "maven could not fetch hadoop-minicluster"
}
install_minidfs

# Where CMake finds Arrow: headers and the library folder.
"$py" - "$deps/arrow.cmake" <<'EOF'
import sys, pyarrow
inc = pyarrow.get_include()
libs = pyarrow.get_library_dirs()[0]
with open(sys.argv[1], "w") as f:
    f.write(f'set(ARROW_INCLUDE_DIR "{inc}")\nset(ARROW_LIBRARY_DIR "{libs}")\n')
EOF
echo "install-deps: done"
