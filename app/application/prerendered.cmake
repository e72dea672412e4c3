# The application's vector images drawn by the build (zv_prerender_images, with the code that
# draws them at run time) and linked into the program, which reads them in place instead of
# drawing them at start-up.
find_package(Qt6 REQUIRED COMPONENTS Svg)
add_executable(zv_prerender_images ${PROJECT_SOURCE_DIR}/app/kit/tools/PrerenderImages.cpp
    ${PROJECT_SOURCE_DIR}/app/kit/SvgImage.cpp)
target_include_directories(zv_prerender_images PRIVATE ${PROJECT_SOURCE_DIR}/app/kit)
target_link_libraries(zv_prerender_images PRIVATE Qt6::Gui Qt6::Svg)

# Every resource file with images under the prefix "/images".
set(ZV_IMAGE_RESOURCE_FILES
    app/artwork/tagger/artworktagger.qrc
    app/browser/artist.qrc
    app/browser/browser.qrc
    app/browser/lists.qrc
    app/crates/cratesimages.qrc
    app/crates/cratesummaryimages.qrc
    app/downloads/downloadsimages.qrc
    app/kit/kitcontrols.qrc
    app/kit/kittheme.qrc
    app/ofinterest/ofinterest.qrc
    app/player/player.qrc
    app/preferences/preferences.qrc
    app/resources/resources.qrc
    app/shell/shellwindow.qrc)
list(TRANSFORM ZV_IMAGE_RESOURCE_FILES PREPEND ${PROJECT_SOURCE_DIR}/)
file(GLOB_RECURSE ZV_IMAGE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/*.svg)

set(ZV_PRERENDERED_IMAGES ${CMAKE_CURRENT_BINARY_DIR}/prerendered-images.bin)
add_custom_command(OUTPUT ${ZV_PRERENDERED_IMAGES}
    # A sanitizer build's tool reports the leaks of the libraries it ends with; they are not ours.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
        $<TARGET_FILE:zv_prerender_images> ${ZV_PRERENDERED_IMAGES} ${ZV_IMAGE_RESOURCE_FILES}
    DEPENDS zv_prerender_images ${ZV_IMAGE_RESOURCE_FILES} ${ZV_IMAGE_FILES}
    COMMENT "Drawing the application's vector images"
    VERBATIM)

# The table as read-only data of the program: zvPrerenderedImages() .. zvPrerenderedImagesEnd.
set(ZV_PRERENDERED_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/PrerenderedImages.c)
file(CONFIGURE OUTPUT ${ZV_PRERENDERED_SOURCE} CONTENT [[
/* Generated: the images drawn by the build (app/application/prerendered.cmake). */
__asm__(".section .rodata.zv_prerendered_images,\"a\"\n"
        ".balign 64\n"
        ".globl zvPrerenderedImages\n"
        ".hidden zvPrerenderedImages\n"
        "zvPrerenderedImages:\n"
        ".incbin \"@ZV_PRERENDERED_IMAGES@\"\n"
        ".globl zvPrerenderedImagesEnd\n"
        ".hidden zvPrerenderedImagesEnd\n"
        "zvPrerenderedImagesEnd:\n"
        ".byte 0\n"
        ".previous\n");
]] @ONLY)
add_custom_target(zv_prerendered_images DEPENDS ${ZV_PRERENDERED_IMAGES})
set(ZV_PRERENDERED_IMAGES ${ZV_PRERENDERED_IMAGES} CACHE INTERNAL "")
set(ZV_PRERENDERED_SOURCE ${ZV_PRERENDERED_SOURCE} CACHE INTERNAL "")

# zv_link_prerendered_images(target): the target carries the table (PrerenderedImages.h).
function(zv_link_prerendered_images target)
    target_sources(${target} PRIVATE ${ZV_PRERENDERED_SOURCE})
    set_source_files_properties(${ZV_PRERENDERED_SOURCE} TARGET_DIRECTORY ${target} PROPERTIES
        OBJECT_DEPENDS ${ZV_PRERENDERED_IMAGES} SKIP_UNITY_BUILD_INCLUSION ON)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/app/application)
    add_dependencies(${target} zv_prerendered_images)
endfunction()
