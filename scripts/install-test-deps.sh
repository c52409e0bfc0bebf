#!/usr/bin/env bash
# Installs the Debian packages that only the tests need: Slurm (controller, node daemon, client
# commands) and munge, for the test that runs a private single-node cluster. `make test` calls
# this; `make run` never does.
#
# A desktop must not gain daemons from it. The packages' maintainer scripts enable their services
# (update-rc.d defaults, deb-systemd-helper enable) and start them (invoke-rc.d). During the
# install a policy-rc.d that refuses every action keeps invoke-rc.d from starting anything;
# afterwards every service is disabled for systemd and for the init scripts, and stopped should
# one be running anyway. The test starts private daemons of its own, on its own config and socket.
set -euo pipefail

# python3 generates the tests' light curves and compares their outputs; python3-emcee is the reference
# the ensemble sampler is compared with; strace stops the program at a set system call for the signal
# tests; python3-pytest runs the Python module's tests.
packages=(slurmctld slurmd slurm-client munge python3 python3-emcee python3-pytest strace)
services=(slurmctld slurmd munge)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Refuse service starts while the packages configure. An existing policy-rc.d is put back after.
policy=/usr/sbin/policy-rc.d
saved=""
restore_policy() {
  $SUDO rm -f "$policy"
  if [ -n "$saved" ]; then $SUDO mv "$saved" "$policy"; fi
}
if [ -e "$policy" ]; then
  saved="$policy.eclipsefit-saved"
  $SUDO mv "$policy" "$saved"
fi
trap restore_policy EXIT
printf '#!/bin/sh\n# Written by eclipsefit install-test-deps.sh for the duration of an install.\nexit 101\n' |
  $SUDO tee "$policy" > /dev/null
$SUDO chmod 755 "$policy"

echo "Installing for the tests: ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends \
  -o DPkg::Lock::Timeout=600 "${missing[@]}"

# Leave nothing enabled. With systemd running, systemctl does both steps; without it (containers,
# CI) remove the unit symlinks deb-systemd-helper made, so a later boot with systemd starts nothing,
# and turn the init scripts' start links into stop links. Both survive package upgrades.
for s in "${services[@]}"; do
  if [ -d /run/systemd/system ]; then
    $SUDO systemctl disable --now "$s.service" > /dev/null 2>&1 || true
  fi
  if command -v deb-systemd-helper > /dev/null; then
    $SUDO deb-systemd-helper disable "$s.service" > /dev/null 2>&1 || true
  fi
  if [ -x "/etc/init.d/$s" ]; then
    $SUDO update-rc.d "$s" disable > /dev/null 2>&1 || true
  fi
done

# Stop whatever started regardless, by the pid files and programs the packaged services use.
for entry in /run/slurmctld.pid:/usr/sbin/slurmctld /run/slurmd.pid:/usr/sbin/slurmd \
             /run/munge/munged.pid:/usr/sbin/munged; do
  pidfile=${entry%%:*}
  program=${entry#*:}
  if [ -s "$pidfile" ]; then
    $SUDO start-stop-daemon --stop --quiet --oknodo --retry 5 --pidfile "$pidfile" \
      --exec "$program" || true
  fi
done
