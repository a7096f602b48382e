# SOURCE_DATE_EPOCH, when the build has one, is the time written into what is built instead of
# the build's own clock or the sources' file times (rcc takes it for every resource file). A
# generated file that takes it is made again when it changes, even though its inputs have not.
set(ZV_SOURCE_DATE_STAMP ${PROJECT_BINARY_DIR}/source_date_epoch)
file(CONFIGURE OUTPUT ${ZV_SOURCE_DATE_STAMP} CONTENT "$ENV{SOURCE_DATE_EPOCH}\n")

function(zv_depends_on_source_date output)
  add_custom_command(OUTPUT ${output} APPEND DEPENDS ${ZV_SOURCE_DATE_STAMP})
endfunction()
