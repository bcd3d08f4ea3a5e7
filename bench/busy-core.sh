# Sourced by the start-up runners. With ORVANE_BENCH_BUSY_CORE=1 a process of the lowest priority
# spins for the whole run, so that no core of the machine sits idle. On a virtual machine, waking
# an idle core costs far more than on bare hardware (on the 2-core machine of
# docs/performance-startup.md, about 1 ms to start a thread and some 0.1 ms for each round trip
# between a Wine program and its server), and a start's time then depends on how often it waits;
# with a busy core the runs measure the work done, and their spread shrinks. The spinner yields
# to every other process: it runs only when nothing else wants the core.
if [[ ${ORVANE_BENCH_BUSY_CORE:-} == 1 ]]; then
    nice -n 19 bash -c 'while :; do :; done' &
    busy_core_pid=$!
    trap 'kill "$busy_core_pid" 2>/dev/null || true' EXIT
    echo "one core kept busy by a lowest-priority spinner (ORVANE_BENCH_BUSY_CORE=1)"
fi
