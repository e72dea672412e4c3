# store request operations of each area, and the image loader
target_sources(Trackmoor PRIVATE
    src/ZVAccessorSupport.h
    src/ZVConfigurationAccessor.cpp src/ZVConfigurationAccessor.h
    src/ZVGenreAccessor.cpp src/ZVGenreAccessor.h
    src/ZVTrackmoorAccessor.cpp src/ZVTrackmoorAccessor.h
    src/ZVTrackAccessor.cpp src/ZVTrackAccessor.h
    src/ZVReleaseAccessor.cpp src/ZVReleaseAccessor.h
    src/ZVChartAccessor.cpp src/ZVChartAccessor.h
    src/ZVLabelAccessor.cpp src/ZVLabelAccessor.h
    src/ZVArtistAccessor.cpp src/ZVArtistAccessor.h
    src/ZVSearchAccessor.cpp src/ZVSearchAccessor.h
    src/ZVAccountAccessor.cpp src/ZVAccountAccessor.h
)
target_sources(Trackmoor PRIVATE src/ZVImageLoader.cpp src/ZVImageLoader.h)
