// A made-up header private to the layer.
#pragma once
