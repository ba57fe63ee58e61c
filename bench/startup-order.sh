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
  # The C++ runtime is linked in but not instrumented: its static initialisers, and what a
  # traced run of the optimised build enters in it (g++ 12's libstdc++: locale and stream
  # set-up, allocation, strings, paths, clocks).
  cat <<'RUNTIME'
.text.startup.*
.text._ZNSt7__cxx1110moneypunctIcLb0EE24_M_initialize_moneypunctEP15__locale_structPKc
.text._ZNSt11__timepunctIcE23_M_initialize_timepunctEP15__locale_struct
.text._ZNSt7__cxx118numpunctIwE22_M_initialize_numpunctEP15__locale_struct
.text._ZNSt7__cxx1110moneypunctIwLb0EE24_M_initialize_moneypunctEP15__locale_structPKc
.text._ZNSt7__cxx118messagesIwEC2Em
.text._ZNSt10moneypunctIcLb1EE24_M_initialize_moneypunctEP15__locale_structPKc
.text._ZNK10__cxxabiv120__si_class_type_info12__do_dyncastElNS_17__class_type_info10__sub_kindEPKS1_PKvS4_S6_RNS1_16__dyncast_resultE
.text._Znwm
.text._ZNKSt10filesystem7__cxx114path12has_filenameEv
.text._ZNSt6chrono3_V212steady_clock3nowEv
.text._ZNSt6locale13_S_initializeEv
.text._ZNSt6locale5facet18_S_create_c_localeERP15__locale_structPKcS2_
.text._ZNSt5ctypeIwEC2Em
.text._ZNK10__cxxabiv121__vmi_class_type_info12__do_dyncastElNS_17__class_type_info10__sub_kindEPKS1_PKvS4_S6_RNS1_16__dyncast_resultE
.text._ZNKSt10filesystem7__cxx114path18has_root_directoryEv
.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE9_M_appendEPKcm
.text._ZNSt6chrono3_V212system_clock3nowEv
.text._ZNSt8ios_base20_M_dispose_callbacksEv
.text._ZNSt3pmr12_GLOBAL__N_113constant_initINS0_10null_res_tEED2Ev
.text._ZNSt13basic_ostreamIwSt11char_traitsIwEE5flushEv
.text._ZNSt6locale18_S_initialize_onceEv
.text._ZNSt5ctypeIcEC2EPKtbm
.text._ZNSt7codecvtIwc11__mbstate_tEC2Em
.text._ZNSt8messagesIcEC2Em
.text._ZSt9has_facetISt5ctypeIcEEbRKSt6locale
.text._ZSt9use_facetISt5ctypeIwEERKT_RKSt6locale
.text._ZSt9has_facetISt7num_putIwSt19ostreambuf_iteratorIwSt11char_traitsIwEEEEbRKSt6locale
.text.__cxa_guard_acquire
.text._ZNSt10filesystem7__cxx114path5_ListC2Ev
.text._ZSt16__ostream_insertIcSt11char_traitsIcEERSt13basic_ostreamIT_T0_ES6_PKS3_l
.text._ZNSo3putEc
.text._ZNSt8ios_baseD2Ev
.text._ZNSt8ios_base17_M_call_callbacksENS_5eventE
.text._ZNSt13basic_ostreamIwSt11char_traitsIwEE6sentryC2ERS2_
.text._ZN9__gnu_cxx18stdio_sync_filebufIwSt11char_traitsIwEE4syncEv
.text._ZNSt6localeC2Ev
.text._ZNSt7__cxx118numpunctIcE22_M_initialize_numpunctEP15__locale_struct
.text._ZNSt11__timepunctIwE23_M_initialize_timepunctEP15__locale_struct
.text._ZNSt6locale5_Impl13_M_init_extraEPPNS_5facetE
.text._ZNSt8messagesIwEC2Em
.text._ZNSt9basic_iosIcSt11char_traitsIcEE4initEPSt15basic_streambufIcS1_E
.text._ZSt9use_facetISt7num_putIcSt19ostreambuf_iteratorIcSt11char_traitsIcEEEERKT_RKSt6locale
.text._ZSt9use_facetISt7num_putIwSt19ostreambuf_iteratorIwSt11char_traitsIwEEEERKT_RKSt6locale
.text._ZNKSt8__detail20_Prime_rehash_policy11_M_next_bktEm
.text._ZNSt10filesystem7__cxx114path14_M_split_cmptsEv
.text._ZN9__gnu_cxx18stdio_sync_filebufIcSt11char_traitsIcEE6xsputnEPKcl
.text._ZN9__gnu_cxx18stdio_sync_filebufIcSt11char_traitsIcEE4syncEv
.text._ZNSt3pmr12_GLOBAL__N_113constant_initISt6atomicIPNS_15memory_resourceEEED2Ev
.text._ZNSt6locale5facet15_S_get_c_localeEv
.text._ZNSt6locale5facet18_S_initialize_onceEv
.text._ZNSt7codecvtIcc11__mbstate_tEC2Em
.text._ZNSt10moneypunctIwLb1EE24_M_initialize_moneypunctEP15__locale_structPKc
.text._ZSt9has_facetISt5ctypeIwEEbRKSt6locale
.text._ZNKSt8__detail20_Prime_rehash_policy14_M_need_rehashEmmm
.text._ZNSt9basic_iosIcSt11char_traitsIcEE5clearESt12_Ios_Iostate
.text._ZNSt10filesystem7__cxx114path5_List7reserveEib
.text._ZNKSt10filesystem7__cxx114path5_List13_Impl_deleterclEPNS2_5_ImplE
.text._ZSt18uncaught_exceptionv
.text._ZN12_GLOBAL__N_113constant_initD2Ev
.text._ZNSt3pmr12_GLOBAL__N_113constant_initINS0_12newdel_res_tEED2Ev
.text._ZNSt8ios_base4InitD2Ev
.text._ZNSt11__timepunctIcEC2EPSt17__timepunct_cacheIcEm
.text._ZNSt7__cxx1110moneypunctIwLb1EE24_M_initialize_moneypunctEP15__locale_structPKc
.text._ZNSt8numpunctIcE22_M_initialize_numpunctEP15__locale_struct
.text._ZNSt10moneypunctIwLb0EE24_M_initialize_moneypunctEP15__locale_structPKc
.text._ZSt9use_facetISt5ctypeIcEERKT_RKSt6locale
.text._ZSt9has_facetISt7num_putIcSt19ostreambuf_iteratorIcSt11char_traitsIcEEEEbRKSt6locale
.text._ZNKSt10filesystem7__cxx114path5_List5beginEv
.text._ZNKSt10filesystem7__cxx114path5_List5_Impl4copyEv
.text.__cxa_get_globals
.text._ZN12_GLOBAL__N_113constant_initINS_22generic_error_categoryEED2Ev
.text._ZSt18_Rb_tree_incrementPSt18_Rb_tree_node_base
.text._ZNSt8ios_base4InitC2Ev
.text._ZNSt6locale5facet13_S_get_c_nameEv
.text._ZNSt6locale5_Impl16_M_install_facetEPKNS_2idEPKNS_5facetE
.text._ZNKSt6locale2id5_M_idEv
.text._ZNSt7__cxx118messagesIcEC2Em
.text._ZNSt6localeC2EPNS_5_ImplE
.text._ZNSt8ios_baseC2Ev
.text._ZNSt6localeD2Ev
.text._ZNSt9basic_iosIcSt11char_traitsIcEE15_M_cache_localeERKSt6locale
.text._ZSt9has_facetISt7num_getIcSt19istreambuf_iteratorIcSt11char_traitsIcEEEEbRKSt6locale
.text._ZSt9has_facetISt7num_getIwSt19istreambuf_iteratorIwSt11char_traitsIwEEEEbRKSt6locale
.text.__cxa_guard_release
.text._ZdlPvm
.text._ZdlPv
.text._ZNSt10filesystem7__cxx114pathdVERKS1_
.text._ZSt29_Rb_tree_insert_and_rebalancebPSt18_Rb_tree_node_baseS0_RS_
.text._ZNSt6locale5_ImplC2Em
.text._ZNSt5ctypeIwE19_M_initialize_ctypeEv
.text._ZNSt10moneypunctIcLb0EE24_M_initialize_moneypunctEP15__locale_structPKc
.text._ZNSt6localeaSERKS_
.text._ZSt9use_facetISt7num_getIcSt19istreambuf_iteratorIcSt11char_traitsIcEEEERKT_RKSt6locale
.text._ZSt9use_facetISt7num_getIwSt19istreambuf_iteratorIwSt11char_traitsIwEEEERKT_RKSt6locale
.text._ZNSt9basic_iosIcSt11char_traitsIcEE5rdbufEPSt15basic_streambufIcS1_E
.text._ZNKSt10filesystem7__cxx114path5_List3endEv
.text._ZNSt10filesystem7__cxx114path5_ListC2ERKS2_
.text.__once_proxy
.text._ZN12_GLOBAL__N_113constant_initINS_21system_error_categoryEED2Ev
.text._ZNSt7__cxx1110moneypunctIcLb1EE24_M_initialize_moneypunctEP15__locale_structPKc
.text._ZNKSt5ctypeIwE19_M_convert_to_wmaskEt
.text._ZNSt11__timepunctIwEC2EPSt17__timepunct_cacheIwEm
.text._ZNSt8numpunctIwE22_M_initialize_numpunctEP15__locale_struct
.text._ZNSt8ios_base7_M_initEv
.text.__dynamic_cast
.text._ZNSt9basic_iosIwSt11char_traitsIwEE4initEPSt15basic_streambufIwS1_E
.text._ZNSt9basic_iosIwSt11char_traitsIwEE15_M_cache_localeERKSt6locale
.text._ZSt11_Hash_bytesPKvmm
.text._ZNSo6sentryC2ERSo
.text._ZN9__gnu_cxx18stdio_sync_filebufIcSt11char_traitsIcEE8overflowEi
.text._ZNSo5flushEv
.text._ZNSo5writeEPKcl
.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE14_M_replace_auxEmmmc
RUNTIME
} >"$root/cli/startup-order.txt"
echo "cli/startup-order.txt: $(grep -vc '^#' "$root/cli/startup-order.txt") sections"
