# Companions of the plug-in: shared objects that hold the work of a group of components whose
# libraries only some schematics need, so that the plug-in itself neither links nor loads them.
# The core opens a companion when a component of its group first needs it, from the plug-in's
# own folder or the installed library folder (src/platform/sys/DriverLibraries.h). A companion
# links nothing of the core: it talks to it through an interface of virtual functions.

# The vision companion: the image library's work for the vision components
# (src/media/vision/VisionLibrary.h). The image library brings a GUI toolkit, media frameworks
# and geodata libraries (some 250 shared objects).
file(GLOB VELMORANT_VISION_COMPANION_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/src/media/vision/opencv/*.cpp)
add_library(VelmorantVision MODULE ${VELMORANT_VISION_COMPANION_SOURCES})
set_target_properties(VelmorantVision PROPERTIES PREFIX "" OUTPUT_NAME "VelmorantVision"
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(VelmorantVision PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(VelmorantVision PRIVATE ${VELMORANT_OPENCV_LIBS})
target_link_options(VelmorantVision PRIVATE -Wl,-z,nodelete -Wl,--exclude-libs,ALL
                    ${VELMORANT_NO_UNDEFINED})

# Built with the plug-in, beside it.
add_dependencies(Velmorant VelmorantVision)
# Programs that link the system statically look beside themselves, as the plug-in does: the
# test executables find the companions through links in their folder.
if(VELMORANT_TESTS)
  add_custom_command(TARGET VelmorantVision POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tests
                     COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:VelmorantVision>
                             ${CMAKE_BINARY_DIR}/tests/$<TARGET_FILE_NAME:VelmorantVision>)
endif()

install(TARGETS Velmorant VelmorantVision
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/velmorant)
