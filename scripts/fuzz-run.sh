# Sourced by the fuzzing scripts: runs one libFuzzer harness of build-fuzz/.
# run_fuzzer HARNESS NAME SECONDS JOBS SEEDS [LIBFUZZER OPTION...] fuzzes the
# harness for SECONDS with JOBS jobs (forked when more than one), its corpus in
# build-fuzz/NAME-corpus and the input of a finding in build-fuzz/NAME-artifacts/.
run_fuzzer() {
  local harness=$1 name=$2 seconds=$3 jobs=$4 seeds=$5
  shift 5
  local fuzzdir=$PWD/build-fuzz
  mkdir -p "$fuzzdir/$name-corpus" "$fuzzdir/$name-artifacts"
  local options=(-max_total_time="$seconds" -artifact_prefix="$fuzzdir/$name-artifacts/" -print_final_stats=1 "$@")
  if [ "$jobs" -gt 1 ]; then
    options+=(-fork="$jobs" -ignore_crashes=0)
  fi
  "$fuzzdir/$harness" "${options[@]}" "$fuzzdir/$name-corpus" "$seeds"
}
