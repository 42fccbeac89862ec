#pragma once
// Only a header: no widget half is made from it.
