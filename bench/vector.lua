local cells <const> = 5000
local heat, later = {}, {}
for i = 0, cells do
    heat[i] = i % 100 + 0.0
    later[i] = 0.0
end
for _ = 1, 1500 do
    for i = 1, cells - 1 do
        later[i] = heat[i] + 0.25 * (heat[i - 1] - 2 * heat[i] + heat[i + 1])
    end
    for i = 1, cells - 1 do
        heat[i] = later[i]
    end
end
local total = 0.0
for i = 0, cells do
    total = total + heat[i]
end
print(string.format("%.3f", total))
