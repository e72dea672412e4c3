# store request operations of each area
