local function scaled(value, low, high)
    return (value - low) / (high - low)
end

local values, seed, total = {}, 1, 0
for _ = 1, 3 do
    for i = 1, 3000 do
        seed = (seed * 75 + 74) % 65537
        values[i] = seed
    end
    for i = 2, 3000 do
        local value, j = values[i], i
        while j > 1 do
            if values[j - 1] <= value then break end
            values[j] = values[j - 1]
            j = j - 1
        end
        values[j] = value
    end
    for _ = 1, 100 do
        for i = 1, 3000 do
            total = total + scaled(values[i], values[1], values[3000])
        end
    end
end
print(values[1500] .. " " .. string.format("%.2f", total))
