# Frame-build benchmarks of the disk views, built when Google Benchmark is there.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(quarvel_views_bench ${CMAKE_CURRENT_LIST_DIR}/views_bench.cpp)
  target_compile_options(quarvel_views_bench PRIVATE ${QUARVEL_WARNINGS})
  target_link_libraries(quarvel_views_bench PRIVATE quarvel_ui imgui benchmark::benchmark)
endif()
