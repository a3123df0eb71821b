# Assembles a 6502 program with ca65/ld65 into an iNES image under <build>/roms.
# add_nes_rom(name source config [DEFINES SYMBOL=VALUE ...]): each define reaches ca65 as -D, so one
# source can serve several boards, submappers and sizes.
find_program(CA65 ca65 REQUIRED)
find_program(LD65 ld65 REQUIRED)

function(add_nes_rom name source config)
  cmake_parse_arguments(PARSE_ARGV 3 ROM "" "" "DEFINES")
  set(out_dir ${CMAKE_BINARY_DIR}/roms)
  set(obj ${CMAKE_CURRENT_BINARY_DIR}/${name}.o)
  set(rom ${out_dir}/${name}.nes)
  get_filename_component(src_dir ${source} DIRECTORY)
  set(define_flags)
  foreach(define ${ROM_DEFINES})
    list(APPEND define_flags -D ${define})
  endforeach()
  add_custom_command(
    OUTPUT ${rom}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${CA65} -I ${src_dir} ${define_flags} -o ${obj} ${source}
    COMMAND ${LD65} -C ${config} -o ${rom} ${obj}
    DEPENDS ${source} ${config}
    COMMENT "Assembling ${name}.nes"
    VERBATIM)
  add_custom_target(rom_${name} ALL DEPENDS ${rom})
endfunction()
