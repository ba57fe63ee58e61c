#!/usr/bin/env bash
# Writes cli/startup-order.txt: the sections of the functions that short runs enter, in the
# order first entered, for gold to place side by side in optimised builds (CMakeLists.txt).
# It builds the program with -finstrument-functions and bench/function_trace.c into
# build/startup-order, runs the benchmark's commands against nginx, and maps what they
# entered to section names, keeping those of functions the optimised build has (most of
# what is entered is inlined there; build/bench holds that build). Run it again after large changes; a stale list only costs
# speed, since gold skips names it does not find.
# Needs nginx, curl, cc, cmake and nm.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"

require_tools nginx curl cc cmake nm
make_work
build_targets vaxtel
optimised=$build/cli/vaxtel
traced_build=$root/build/startup-order
cc -O2 -c -o "$work/function_trace.o" "$root/bench/function_trace.c"
cmake -S "$root" -B "$traced_build" -DCMAKE_BUILD_TYPE=Release -DVAXTEL_BUILD_TESTS=OFF -DVAXTEL_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-finstrument-functions -DCMAKE_EXE_LINKER_FLAGS="$work/function_trace.o" >/dev/null
cmake --build "$traced_build" -j4 --target vaxtel >/dev/null
vaxtel=$traced_build/cli/vaxtel

serve_answers

# The runs bench/run.sh measures, the most frequent first.
export VAXTEL_URL=http://127.0.0.1:$nginx_port VAXTEL_API_KEY=bench-key VAXTEL_WEBSITE=w
export VAXTEL_FUNCTION_TRACE=$work/trace
"$vaxtel" stats summary --json >/dev/null
"$vaxtel" stats summary 2>/dev/null
"$vaxtel" --version >/dev/null
"$vaxtel" me websites --page-size 20000 --json >/dev/null
"$vaxtel" me websites --page-size 20000 2>/dev/null
unset VAXTEL_FUNCTION_TRACE

# Offsets to names (every alias at an offset), then to the names the optimised build gives
# those functions, its clones (".isra.0", ".constprop.0", ".part.0") included, and to the
# sections -ffunction-sections puts them in: main and the static initialisers go to
# .text.startup; cold parts stay where they are.
functions() { nm --defined-only "$1" | awk '$2 ~ /^[tTwW]$/ { print $1, $3 }'; }
functions "$optimised" | awk '{ print $2 }' >"$work/optimised"
functions "$vaxtel" >"$work/traced"
{
  echo "# Written by bench/startup-order.sh: sections in the order short runs first enter them."
  # The C++ runtime is linked in but not instrumented: its static initialisers (first: they
  # run before main), and what these runs of the optimised build enter in it, as valgrind's
  # callgrind lists them (g++ 12's libstdc++ and libgcc: allocation, strings, paths, clocks,
  # and the destructors that run at exit). Take it again when the runs reach other parts of
  # the runtime.
  cat <<'RUNTIME'
.text.startup.*
.text._Znwm
.text._ZNKSt10filesystem7__cxx114path12has_filenameEv
.text._ZNSt6chrono3_V212steady_clock3nowEv
.text._ZNKSt10filesystem7__cxx114path18has_root_directoryEv
.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE9_M_appendEPKcm
.text._ZNSt6chrono3_V212system_clock3nowEv
.text.__cxa_guard_acquire
.text._ZNSt10filesystem7__cxx114path14_M_split_cmptsEv
.text._ZNSt10filesystem7__cxx114path5_List7reserveEib
.text._ZNKSt10filesystem7__cxx114path5_List13_Impl_deleterclEPNS2_5_ImplE
.text._ZNKSt10filesystem7__cxx114path5_List5beginEv
.text._ZNKSt10filesystem7__cxx114path5_List5_Impl4copyEv
.text._ZSt18_Rb_tree_incrementPSt18_Rb_tree_node_base
.text.__cxa_guard_release
.text._ZdlPvm
.text._ZdlPv
.text._ZNSt10filesystem7__cxx114pathdVERKS1_
.text._ZSt29_Rb_tree_insert_and_rebalancebPSt18_Rb_tree_node_baseS0_RS_
.text._ZNKSt10filesystem7__cxx114path5_List3endEv
.text.__once_proxy
.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE14_M_replace_auxEmmmc
.text._ZNSt10filesystem7__cxx114path5_ListC1ERKS2_
.text._ZNSt10filesystem7__cxx114path5_ListC2ERKS2_
.text._ZNSt10filesystem7__cxx114path5_ListC1Ev
.text._ZNSt10filesystem7__cxx114path5_ListC2Ev
.text.__floattidf
.text._ZNSt3pmr12_GLOBAL__N_113constant_initINS0_10null_res_tEED1Ev
.text._ZNSt3pmr12_GLOBAL__N_113constant_initINS0_10null_res_tEED2Ev
.text._ZNSt3pmr12_GLOBAL__N_113constant_initISt6atomicIPNS_15memory_resourceEEED1Ev
.text._ZNSt3pmr12_GLOBAL__N_113constant_initISt6atomicIPNS_15memory_resourceEEED2Ev
.text._ZN12_GLOBAL__N_113constant_initD1Ev
.text._ZN12_GLOBAL__N_113constant_initD2Ev
.text._ZNSt3pmr12_GLOBAL__N_113constant_initINS0_12newdel_res_tEED1Ev
.text._ZNSt3pmr12_GLOBAL__N_113constant_initINS0_12newdel_res_tEED2Ev
.text._ZN12_GLOBAL__N_113constant_initINS_22generic_error_categoryEED1Ev
.text._ZN12_GLOBAL__N_113constant_initINS_22generic_error_categoryEED2Ev
.text._ZN12_GLOBAL__N_113constant_initINS_21system_error_categoryEED1Ev
.text._ZN12_GLOBAL__N_113constant_initINS_21system_error_categoryEED2Ev
RUNTIME
  awk 'function base(name) { sub(/\.(isra|constprop|part|cold)\..*$/, "", name); return name }
       FILENAME == ARGV[1] { if (ARGV[1] != "" && $1 !~ /\.cold/) built[base($1)] = built[base($1)] " " $1; next }
       FILENAME == ARGV[2] { names[$1] = names[$1] " " $2; next }
       !($1 in done) {
         done[$1] = 1
         n = split(names[$1], aliases, " ")
         for (i = 1; i <= n; ++i) {
           m = split(built[base(aliases[i])], list, " ")
           for (j = 1; j <= m; ++j) {
             name = list[j]
             if (name == "main" || name ~ /^_GLOBAL__sub_I_/) section = ".text.startup." name
             else section = ".text." name
             if (!(section in printed)) { printed[section] = 1; print section }
           }
         }
       }' "$work/optimised" "$work/traced" "$work/trace"
} >"$root/cli/startup-order.txt"
echo "cli/startup-order.txt: $(grep -vc '^#' "$root/cli/startup-order.txt") sections"
