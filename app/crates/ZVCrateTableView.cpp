#include "ZVCrateTableView.h"

ZVCrateTableView::~ZVCrateTableView() = default;
