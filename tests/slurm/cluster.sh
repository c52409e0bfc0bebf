# shellcheck shell=bash
# A private single-node Slurm cluster on localhost, in a temporary folder, for tests. Source this
# file, then:
#   cluster_start DIR    munged, slurmctld and slurmd with their config, state, logs and pid files
#                        in DIR; returns once the node is idle. Exports SLURM_CONF. The folders
#                        above DIR must be searchable by all (munged checks its socket's path).
#   cluster_stop         cancels what is left, stops slurmd, slurmctld and munged by their pid
#                        files and makes sure no process of this cluster is left. Safe to call
#                        twice and after a failed start; put it in an EXIT trap.
#   cluster_wait_jobs SECONDS JOBID...   polls squeue until the jobs have left the queue.
#
# Every Slurm command runs with SLURM_CONF set to this cluster's config: without it Slurm looks
# for its controller through DNS and queries would leave the machine. The controller and the node
# are given as 127.0.0.1, munged as well (--origin), so nothing resolves or contacts another host.
# munged listens on its own socket in DIR (AuthInfo tells Slurm where); the system's munge and
# Slurm services, if any, are not touched.

cluster_dir=""

cluster_log() { echo "cluster: $*" >&2; }

# What a cluster test needs before it starts: root (the daemons run as root; elsewhere the test
# is skipped with exit 77, naming it as WHAT) and every TOOL on the PATH.
#   cluster_require WHAT TOOL...
cluster_require() {
  local what=$1 tool
  shift
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: $what runs only as root (slurmctld, slurmd and munged run as root)"
    exit 77
  fi
  for tool in "$@"; do
    if ! command -v "$tool" > /dev/null; then
      echo "FAIL: $tool missing: scripts/install-test-deps.sh (run by make test) installs Slurm and munge" >&2
      exit 1
    fi
  done
}

# The EXIT trap of a test that started a cluster in WORK/cluster: stops it, shows the end of its
# logs when the test failed, and removes WORK.
#   trap 'cluster_finish "$work"' EXIT
cluster_finish() {
  local status=$?
  cluster_stop || true
  if [ $status -ne 0 ] && [ -d "$1/cluster/log" ]; then
    tail -n 15 "$1"/cluster/log/*.log >&2 || true
  fi
  rm -rf "$1"
}

# A TCP port on 127.0.0.1 nobody listens on now.
cluster_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

cluster_start() {
  cluster_dir=$1
  local d=$cluster_dir
  # munged wants its socket's folder and every folder above searchable by all (mode 711 here),
  # and its key readable by nobody else.
  mkdir -p "$d/state" "$d/spool" "$d/log"
  chmod 711 "$d"

  mungekey --create --keyfile="$d/munge.key" || { cluster_log "mungekey failed"; return 1; }
  chmod 400 "$d/munge.key"
  munged --socket="$d/munge.socket" --key-file="$d/munge.key" --pid-file="$d/munged.pid" \
    --log-file="$d/log/munged.log" --seed-file="$d/munged.seed" --origin=127.0.0.1 \
    || { cluster_log "munged did not start"; cat "$d/log/munged.log" >&2; return 1; }
  # Without a working munge slurmctld starts, but every client fails later with a vaguer message.
  if ! munge -n --socket="$d/munge.socket" | unmunge --socket="$d/munge.socket" > /dev/null; then
    cluster_log "munge -n | unmunge fails on $d/munge.socket"
    return 1
  fi

  local cpus ctld_port slurmd_port
  cpus=$(nproc)
  ctld_port=$(cluster_free_port)
  slurmd_port=$(cluster_free_port)
  while [ "$slurmd_port" = "$ctld_port" ]; do slurmd_port=$(cluster_free_port); done
  cat > "$d/slurm.conf" <<EOF
ClusterName=eclipsefit-test
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$d/munge.socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerParameters=batch_sched_delay=0
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
ReturnToService=2
StateSaveLocation=$d/state
SlurmdSpoolDir=$d/spool
SlurmctldPidFile=$d/slurmctld.pid
SlurmdPidFile=$d/slurmd.pid
SlurmctldLogFile=$d/log/slurmctld.log
SlurmdLogFile=$d/log/slurmd.log
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
  export SLURM_CONF="$d/slurm.conf"

  slurmctld -c -f "$SLURM_CONF" || { cluster_log "slurmctld did not start"; return 1; }
  slurmd -N localhost -f "$SLURM_CONF" || { cluster_log "slurmd did not start"; return 1; }

  local state=""
  for _ in $(seq 1 300); do
    state=$(sinfo -h -o %t 2> /dev/null || true)
    [ "$state" = idle ] && return 0
    sleep 0.1
  done
  cluster_log "node not idle after 30 s (sinfo: '${state}')"
  tail -n 20 "$d/log/slurmctld.log" "$d/log/slurmd.log" >&2 2> /dev/null || true
  return 1
}

# Polls squeue until none of the jobs is pending, running or completing. Returns 1 on timeout.
cluster_wait_jobs() {
  local seconds=$1
  shift
  local ids
  ids=$(IFS=,; echo "$*")
  local deadline=$((SECONDS + seconds))
  while [ $SECONDS -lt $deadline ]; do
    if [ -z "$(squeue -h -j "$ids" -t PD,CF,R,CG,S,RQ,RS,RH,SI,SO,ST 2> /dev/null)" ]; then
      return 0
    fi
    sleep 0.2
  done
  cluster_log "jobs $ids still queued after $seconds s"
  return 1
}

# Processes (other than this shell and its parents) whose command line or environment names the
# cluster's folder: the daemons, slurmstepd and the jobs' processes all do.
cluster_processes() {
  [ -n "$cluster_dir" ] || return 0
  local files file p
  # One grep over all of /proc. It finds itself, but has ended before the list is read; the loop
  # runs in this shell, so no helper process of it is alive to be listed.
  files=$(grep -lsF -- "$cluster_dir" /proc/[0-9]*/cmdline /proc/[0-9]*/environ 2> /dev/null || true)
  for file in $files; do
    p=${file#/proc/}
    p=${p%%/*}
    if [ "$p" != $$ ] && [ "$p" != "$BASHPID" ] && [ -d "/proc/$p" ]; then echo "$p"; fi
  done
}

# Sends SIGTERM to the pids in the given pid files at once, waits up to 10 s for them to end,
# then kills what is left.
cluster_stop_pidfiles() {
  local pids=() f pid
  for f in "$@"; do
    [ -s "$f" ] || continue
    pid=$(cat "$f")
    kill "$pid" 2> /dev/null && pids+=("$pid")
  done
  for _ in $(seq 1 100); do
    local alive=()
    for pid in "${pids[@]}"; do kill -0 "$pid" 2> /dev/null && alive+=("$pid"); done
    [ ${#alive[@]} -eq 0 ] && return 0
    pids=("${alive[@]}")
    sleep 0.1
  done
  cluster_log "pids ${pids[*]} did not stop in 10 s, killing them"
  kill -9 "${pids[@]}" 2> /dev/null || true
}

cluster_stop() {
  [ -n "$cluster_dir" ] || return 0
  local d=$cluster_dir
  if [ -s "$d/slurmctld.pid" ] && [ -n "${SLURM_CONF:-}" ]; then
    scancel --full --quiet --user=root 2> /dev/null || true
    local jobs
    jobs=$(squeue -h -o %A 2> /dev/null | tr '\n' ' ')
    # shellcheck disable=SC2086
    [ -z "$jobs" ] || cluster_wait_jobs 15 $jobs || true
  fi
  # The daemons do not need each other to shut down; stopping them together saves seconds.
  cluster_stop_pidfiles "$d/slurmd.pid" "$d/slurmctld.pid" "$d/munged.pid"
  # Whatever still runs on this cluster's behalf (a job step the controller lost, say) goes too.
  local left p
  left=$(cluster_processes)
  if [ -n "$left" ]; then
    cluster_log "stopping leftover processes: $left"
    for p in $left; do kill -9 "$p" 2> /dev/null || true; done
  fi
  rm -f "$d/slurmd.pid" "$d/slurmctld.pid" "$d/munged.pid"
}
