local best, total = 0, 0
for _ = 1, 3 do
    for start = 1, 70000 do
        local n, steps = start, 0
        while n ~= 1 do
            if n % 2 == 0 then n = n // 2 else n = 3 * n + 1 end
            steps = steps + 1
        end
        if steps > best then best = steps end
        total = total + steps
    end
end
print(best .. " " .. total)
